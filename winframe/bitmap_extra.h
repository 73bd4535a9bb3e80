#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

// A bitmap on the X server: a pixmap of the screen's depth and its size,
// freed with the object.
class zBitmap {
 public:
  /// An empty (all background) bitmap of w x h pixels; sizes below 1 become 1.
  zBitmap(Display* display, int width, int height);
  /// Adopts a pixmap of w x h pixels.
  zBitmap(Display* display, Pixmap pixmap, int width, int height);
  ~zBitmap();
  zBitmap(const zBitmap&) = delete;
  zBitmap& operator=(const zBitmap&) = delete;

  Pixmap pixmap() const { return pixmap_; }
  int width() const { return width_; }
  int height() const { return height_; }

  /// Copies the bitmap to (x, y) of a drawable (function 3, copy).
  void draw(Drawable target, GC gc, int x, int y) const;

 private:
  Display* display_;
  Pixmap pixmap_ = 0;
  int width_;
  int height_;
};

/// An X cursor from a cursor file image in memory (one 32 x 32 image of 1
/// bit per pixel with its mask); 0 when the bytes are not such an image.
Cursor cursorFromImage(Display* display, const unsigned char* bytes, unsigned long size);

/// Sets a shell's icon from an icon file image in memory (one 32 x 32
/// image of 4 bits per pixel with its mask); nothing for other bytes.
void setShellIcon(Widget shell, const unsigned char* bytes, unsigned long size);
