/*
 * Wraps a pixmap bound to a given display, and parses in-memory cursor and icon file images into
 * an X cursor and a shell icon. Both parsers read the little-endian headers with le16 and le32 and
 * check the size and the 32 x 32 first entry before touching pixels. They then convert bottom-up,
 * most-significant-bit-first planes into X's top-down, least-significant-bit-first bitmaps.
 * Pixmaps made for a cursor are freed at once, while the icon's pixmaps are handed to the shell.
 */
#include "winframe/bitmap_extra.h"

#include <X11/Shell.h>

#include <cstdint>
#include <vector>

namespace {

uint32_t le32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
unsigned le16(const unsigned char* p) { return p[0] | p[1] << 8; }

}  // namespace

zBitmap::zBitmap(Display* display, int width, int height)
    : display_(display), width_(width < 1 ? 1 : width), height_(height < 1 ? 1 : height) {
  int screen = DefaultScreen(display_);
  pixmap_ = XCreatePixmap(display_, RootWindow(display_, screen), static_cast<unsigned>(width_),
                          static_cast<unsigned>(height_), static_cast<unsigned>(DefaultDepth(display_, screen)));
  // A fresh pixmap holds whatever the server had; an empty bitmap is white.
  GC gc = XCreateGC(display_, pixmap_, 0, nullptr);
  XSetForeground(display_, gc, WhitePixel(display_, screen));
  XFillRectangle(display_, pixmap_, gc, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
  XFreeGC(display_, gc);
}

// Takes ownership: the destructor frees the given pixmap.
zBitmap::zBitmap(Display* display, Pixmap pixmap, int width, int height)
    : display_(display), pixmap_(pixmap), width_(width), height_(height) {}

zBitmap::~zBitmap() {
  if (pixmap_) XFreePixmap(display_, pixmap_);
}

void zBitmap::draw(Drawable target, GC gc, int x, int y) const {
  XGCValues saved;
  // The GC's function is saved and restored so the copy is plain while the caller gets its GC back
  // unchanged.
  XGetGCValues(display_, gc, GCFunction, &saved);
  XSetFunction(display_, gc, GXcopy);
  XCopyArea(display_, pixmap_, target, gc, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), x, y);
  XSetFunction(display_, gc, saved.function);
}

Cursor cursorFromImage(Display* display, const unsigned char* bytes, unsigned long size) {
  // File header (6), one directory entry (16), info header (40), two
  // palette entries (8), the colour plane (32 rows of 4 bytes from the
  // bottom), then the mask plane.
  if (size < 326 || le16(bytes + 2) != 2 || le16(bytes + 4) < 1 || bytes[6] != 32 || bytes[7] != 32) return 0;
  // The first entry's image offset, stored at byte 18, locates the info header.
  const unsigned char* info = bytes + le32(bytes + 18);
  // The info header must be 40 bytes long with 1 bit per pixel, and both planes must lie inside
  // the buffer.
  if (info + 40 + 8 + 256 > bytes + size || le32(info) != 40 || le16(info + 14) != 1) return 0;
  // In a cursor entry, the words at bytes 10 and 12 carry the hot spot.
  const unsigned hotX = le16(bytes + 10), hotY = le16(bytes + 12);
  const unsigned char* colour = info + 48;
  const unsigned char* mask = colour + 128;
  // X bitmaps are least significant bit first; the image is top row last.
  std::vector<char> source(128), shape(128);
  for (int row = 0; row < 32; ++row) {
    int y = 31 - row;
    for (int x = 0; x < 32; ++x) {
      // Rows are 4 bytes with the leftmost pixel in the top bit; a set colour bit is read as
      // white.
      bool white = colour[row * 4 + x / 8] & (0x80 >> (x % 8));
      bool transparent = mask[row * 4 + x / 8] & (0x80 >> (x % 8));
      char bit = static_cast<char>(1 << (x % 8));
      // Transparent pixels stay clear in both planes. Opaque white pixels are in the mask only, so
      // they show the white background colour.
      if (!transparent) {
        shape[y * 4 + x / 8] |= bit;
        if (!white) source[y * 4 + x / 8] |= bit;  // source bits take the foreground (black)
      }
    }
  }
  Window root = DefaultRootWindow(display);
  Pixmap src = XCreateBitmapFromData(display, root, source.data(), 32, 32);
  Pixmap msk = XCreateBitmapFromData(display, root, shape.data(), 32, 32);
  XColor black{}, white{};
  white.red = white.green = white.blue = 0xFFFF;
  black.flags = white.flags = DoRed | DoGreen | DoBlue;
  Cursor c = XCreatePixmapCursor(display, src, msk, &black, &white, hotX, hotY);
  XFreePixmap(display, src);
  XFreePixmap(display, msk);
  return c;
}

void setShellIcon(Widget shell, const unsigned char* bytes, unsigned long size) {
  // Same layout as the cursor, but of type 1 with 4 bits per pixel: 6 + 16 + 40 + 64 palette + 512
  // pixels + 128 mask = 766.
  if (!shell || !bytes || size < 766 || le16(bytes + 2) != 1 || bytes[6] != 32 || bytes[7] != 32) return;
  const unsigned char* info = bytes + le32(bytes + 18);
  if (info + 40 + 64 + 512 + 128 > bytes + size || le32(info) != 40 || le16(info + 14) != 4) return;
  Display* d = XtDisplay(shell);
  const int screen = DefaultScreen(d);
  const unsigned char* palette = info + 40;
  const unsigned char* pixels = palette + 64;
  const unsigned char* mask = pixels + 512;
  Pixmap icon = XCreatePixmap(d, RootWindow(d, screen), 32, 32, static_cast<unsigned>(DefaultDepth(d, screen)));
  GC gc = XCreateGC(d, icon, 0, nullptr);
  Colormap cmap = DefaultColormap(d, screen);
  // Each of the 16 palette entries, stored as blue, green, red and a pad byte, is allocated once;
  // a colour the colormap cannot give becomes black.
  unsigned long pixelOf[16];
  for (int i = 0; i < 16; ++i) {
    XColor c{};
    c.blue = static_cast<unsigned short>(palette[4 * i] * 257);
    c.green = static_cast<unsigned short>(palette[4 * i + 1] * 257);
    c.red = static_cast<unsigned short>(palette[4 * i + 2] * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    pixelOf[i] = XAllocColor(d, cmap, &c) ? c.pixel : BlackPixel(d, screen);
  }
  std::vector<char> shape(128);
  for (int row = 0; row < 32; ++row) {
    int y = 31 - row;
    for (int x = 0; x < 32; ++x) {
      // Two pixels per byte with the high nibble on the left, so 32 pixels fill a 16-byte row.
      unsigned char b = pixels[row * 16 + x / 2];
      XSetForeground(d, gc, pixelOf[x % 2 ? (b & 0x0F) : (b >> 4)]);
      XDrawPoint(d, icon, gc, x, y);
      // A clear mask bit means opaque, so it sets the shape bit.
      if (!(mask[row * 4 + x / 8] & (0x80 >> (x % 8)))) shape[y * 4 + x / 8] |= static_cast<char>(1 << (x % 8));
    }
  }
  XFreeGC(d, gc);
  Pixmap iconMask = XCreateBitmapFromData(d, RootWindow(d, screen), shape.data(), 32, 32);
  // The pixmaps now belong to the shell and are not freed here.
  XtVaSetValues(shell, XtNiconPixmap, icon, XtNiconMask, iconMask, nullptr);
}
