#pragma once

#include <X11/Xlib.h>

#include <memory>

#include "winframe/geometry.h"

/// A pixmap of the screen's depth, owned; freed in the destructor.
class zBitmap {
 public:
  /// An empty w x h bitmap; a width or height of 0 gives none (valid() false).
  zBitmap(int width, int height);
  /// Bitmap resource `resourceId`; reports "zBitmap::zBitmap Unable to find
  /// bitmap with resId(%d)" and is empty (valid() false) when the program
  /// has no such bitmap or it cannot be decoded.
  static std::unique_ptr<zBitmap> load(unsigned resourceId);
  ~zBitmap();
  zBitmap(const zBitmap&) = delete;
  zBitmap& operator=(const zBitmap&) = delete;

  bool valid() const { return pixmap_ != 0; }
  Pixmap pixmap() const { return pixmap_; }
  zPoint size() const { return zPoint{width_, height_}; }

 private:
  Pixmap pixmap_ = 0;
  int width_ = 0;
  int height_ = 0;
};

/// An icon from an icon resource: a pixmap and its transparency mask.
class zIcon {
 public:
  /// Reports "zIcon::zIcon Unable to find icon with resId(%d)" when the
  /// program has no such icon (or it cannot be decoded).
  explicit zIcon(unsigned resourceId);
  ~zIcon();
  zIcon(const zIcon&) = delete;
  zIcon& operator=(const zIcon&) = delete;

  bool valid() const { return pixmap_ != 0; }
  Pixmap pixmap() const { return pixmap_; }
  Pixmap mask() const { return mask_; }
  zPoint size() const { return zPoint{width_, height_}; }

 private:
  Pixmap pixmap_ = 0;
  Pixmap mask_ = 0;
  int width_ = 0;
  int height_ = 0;
};

/// A mouse cursor: from a cursor resource (with its hot spot), or an X
/// font cursor.
class zCursor {
 public:
  explicit zCursor(unsigned resourceId);
  /// The X font cursor of `shape` (X11/cursorfont.h), made once per shape
  /// and kept until the display closes: windows share it, none owns it.
  static zCursor* fontCursor(unsigned shape);
  ~zCursor();
  zCursor(const zCursor&) = delete;
  zCursor& operator=(const zCursor&) = delete;

  bool valid() const { return cursor_ != 0; }
  Cursor cursor() const { return cursor_; }

 private:
  zCursor() = default;
  Cursor cursor_ = 0;
};
