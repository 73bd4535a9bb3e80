/*
 * Turns program resources into X server objects: decoded images become full-colour pixmaps through
 * putPixels, one-bit masks and cursor source planes through bitmapFrom, and X cursors. Colours go
 * through zApp::pixelFor, so each distinct colour is allocated on the colormap once. Constructors
 * open the display through zApp if it is not yet open. Destructors free their server object only
 * while a zApp exists with its display open, so objects destroyed after the application leave the
 * server alone.
 */
#include "winframe/bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winframe/app.h"
#include "winframe/icon_image.h"
#include "winframe/resources.h"

namespace {

// False when the resource is absent, its size reads as 0 or decoding fails; the decoder's reason
// is discarded.
bool decodeResource(unsigned id, int kind, int type, DecodedIcon* out) {
  auto* data = static_cast<const uint8_t*>(findResource(id, kind));
  if (!data) return false;
  size_t size = iconResourceSize(data, type);
  std::string why;
  return size > 0 && decodeIconImage(data, size, type, out, &why);
}

// A depth-1 pixmap with a bit set wherever `bit` says so.
Pixmap bitmapFrom(Display* d, const DecodedIcon& img, bool (*bit)(const DecodedIcon&, int, int)) {
  // X bitmap rows are padded to whole bytes, least significant bit first: a width of 20 gives a
  // stride of 3 bytes.
  int stride = (img.width + 7) / 8;
  std::vector<char> bits(static_cast<size_t>(stride) * img.height, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (bit(img, x, y)) bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<char>(1 << (x % 8));
  return XCreateBitmapFromData(d, DefaultRootWindow(d), bits.data(), static_cast<unsigned>(img.width),
                               static_cast<unsigned>(img.height));
}

bool shownBit(const DecodedIcon& img, int x, int y) { return img.shown(x, y); }

bool darkBit(const DecodedIcon& img, int x, int y) {
  uint32_t c = img.at(x, y);
  // Weighted luminance (3 red + 6 green + 1 blue) / 10: white gives 255 and is light, pure blue
  // gives 25 and is dark.
  int lum = static_cast<int>(((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF)) / 10;
  return lum < 128;
}

// Puts the pixels of `img` into `pixmap` (of the screen's depth and at least
// the image's size) in one image, converted to the screen's pixel values.
void putPixels(Pixmap pixmap, const DecodedIcon& img) {
  zApp& app = zApp::instance();
  Display* d = app.display();
  int scr = DefaultScreen(d);
  XImage* image = XCreateImage(d, DefaultVisual(d, scr), static_cast<unsigned>(DefaultDepth(d, scr)), ZPixmap, 0,
                               nullptr, static_cast<unsigned>(img.width), static_cast<unsigned>(img.height), 32, 0);
  if (!image) return;
  // XCreateImage was given no data, so the buffer is sized from the row length it computed; a
  // failed allocation skips the drawing.
  image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * img.height));
  if (image->data) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint32_t c = img.at(x, y);
        // Pixels are 0x00RRGGBB. Each goes through pixelFor, whose cache makes a repeated colour
        // cost one colormap allocation.
        XPutPixel(image, x, y,
                  app.pixelFor(zColor(static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                      static_cast<uint8_t>(c))));
      }
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XPutImage(d, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(img.width), static_cast<unsigned>(img.height));
    XFreeGC(d, gc);
  }
  XDestroyImage(image);  // frees the pixel data too
}

}  // namespace

zBitmap::zBitmap(int width, int height) {
  // A non-positive size leaves pixmap_ 0 and the size 0 x 0, so valid() is false.
  if (width <= 0 || height <= 0) return;
  Display* d = zApp::instance().display();
  int scr = DefaultScreen(d);
  pixmap_ = XCreatePixmap(d, RootWindow(d, scr), static_cast<unsigned>(width), static_cast<unsigned>(height),
                          static_cast<unsigned>(DefaultDepth(d, scr)));
  width_ = width;
  height_ = height;
}

std::unique_ptr<zBitmap> zBitmap::load(unsigned resourceId) {
  auto* data = static_cast<const uint8_t*>(findResource(resourceId, kResBitmap));
  DecodedIcon img;
  std::string why;
  size_t size = data ? bitmapResourceSize(data) : 0;
  if (!size || !decodeBitmapResource(data, size, &img, &why)) {
    std::fprintf(stderr, "zBitmap::zBitmap Unable to find bitmap with resId(%d)\n", static_cast<int>(resourceId));
    // A failed load still yields an object, an empty one, never null.
    return std::make_unique<zBitmap>(0, 0);
  }
  auto bitmap = std::make_unique<zBitmap>(img.width, img.height);
  putPixels(bitmap->pixmap(), img);
  return bitmap;
}

zBitmap::~zBitmap() {
  if (pixmap_ && zApp::exists() && zApp::instance().displayOpen()) XFreePixmap(zApp::instance().display(), pixmap_);
}

zIcon::zIcon(unsigned resourceId) {
  DecodedIcon img;
  // On failure the icon stays empty: no pixmap, no mask, size 0 x 0.
  if (!decodeResource(resourceId, kResIcon, kIconFileType, &img)) {
    std::fprintf(stderr, "zIcon::zIcon Unable to find icon with resId(%d)\n", static_cast<int>(resourceId));
    return;
  }
  Display* d = zApp::instance().display();
  int scr = DefaultScreen(d);
  width_ = img.width;
  height_ = img.height;
  pixmap_ = XCreatePixmap(d, RootWindow(d, scr), static_cast<unsigned>(width_), static_cast<unsigned>(height_),
                          static_cast<unsigned>(DefaultDepth(d, scr)));
  putPixels(pixmap_, img);
  // Mask bits are set where the image shows a pixel; everything else is transparent.
  mask_ = bitmapFrom(d, img, shownBit);
}

zIcon::~zIcon() {
  if (!zApp::exists() || !zApp::instance().displayOpen()) return;
  Display* d = zApp::instance().display();
  if (pixmap_) XFreePixmap(d, pixmap_);
  if (mask_) XFreePixmap(d, mask_);
}

zCursor::zCursor(unsigned resourceId) {
  DecodedIcon img;
  if (!decodeResource(resourceId, kResCursor, kCursorFileType, &img)) {
    std::fprintf(stderr, "zCursor::zCursor Unable to find cursor with resId(%d)\n", static_cast<int>(resourceId));
    return;
  }
  Display* d = zApp::instance().display();
  // Dark pixels form the source, drawn in the black foreground, and light ones show the white
  // background; the mask limits both to shown pixels.
  Pixmap source = bitmapFrom(d, img, darkBit);
  Pixmap mask = bitmapFrom(d, img, shownBit);
  XColor black{}, white{};
  white.red = white.green = white.blue = 0xFFFF;
  cursor_ = XCreatePixmapCursor(d, source, mask, &black, &white, static_cast<unsigned>(img.hotX),
                                static_cast<unsigned>(img.hotY));
  // The cursor keeps its own copy of the shape on the server, so both bitmaps can be freed at
  // once.
  XFreePixmap(d, source);
  XFreePixmap(d, mask);
}

zCursor* zCursor::fontCursor(unsigned shape) {
  // Lives until program exit, when zApp::exists() is already false, so the cached cursors are
  // never freed on the server.
  static std::map<unsigned, std::unique_ptr<zCursor>> cursors;
  auto& c = cursors[shape];
  if (!c) {
    // The private default constructor leaves cursor_ 0 until the font cursor is assigned.
    c.reset(new zCursor);
    c->cursor_ = XCreateFontCursor(zApp::instance().display(), shape);
  }
  return c.get();
}

zCursor::~zCursor() {
  if (cursor_ && zApp::exists() && zApp::instance().displayOpen()) XFreeCursor(zApp::instance().display(), cursor_);
}
