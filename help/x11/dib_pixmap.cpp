#include "help/x11/dib_pixmap.h"

#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

#include "help/dib_render.h"
#include "help/image_limits.h"
#include "winframe/app.h"

std::unique_ptr<zBitmap> CreateBitmap(const zDibBitmap& dib, Display* display) {
  const int w = dib.Width(), h = dib.Height();
  if (!display || !ImageSizeAllowed(w, h)) return nullptr;
  std::vector<unsigned long> values = DibPixelValues(dib, [](const PaletteColor& c) {
    return zApp::instance().pixelFor(zColor(c.red, c.green, c.blue));
  });
  if (values.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) {
    std::fputs("Inable to create XImage\n", stderr);
    return nullptr;
  }
  const int screen = DefaultScreen(display);
  const unsigned depth = static_cast<unsigned>(DefaultDepth(display, screen));
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, nullptr,
                               static_cast<unsigned>(w), static_cast<unsigned>(h), BitmapPad(display), 0);
  if (!image) {
    std::fputs("Inable to create XImage\n", stderr);
    return nullptr;
  }
  image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(h)));
  if (!image->data) {
    XDestroyImage(image);
    std::fputs("Inable to create XImage\n", stderr);
    return nullptr;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) XPutPixel(image, x, y, values[static_cast<size_t>(y) * w + x]);
  auto bitmap = std::make_unique<zBitmap>(w, h);
  if (!bitmap->valid()) {
    XDestroyImage(image);
    return nullptr;
  }
  // A GC of the pixmap's own: a window's GC may carry a paint clip.
  GC gc = XCreateGC(display, bitmap->pixmap(), 0, nullptr);
  XPutImage(display, bitmap->pixmap(), gc, image, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XFreeGC(display, gc);
  XDestroyImage(image);
  return bitmap;
}
