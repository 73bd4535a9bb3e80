#include "help/x11/dib_pixmap.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "help/dib_render.h"
#include "help/image_limits.h"
#include "winframe/app.h"

namespace {

// Memory may run out part way (std::bad_alloc): the X image and the GC go
// with the scope all the same.
struct XImageScope {
  XImage* image;
  ~XImageScope() {
    if (image) XDestroyImage(image);
  }
};
struct GcScope {
  Display* display;
  GC gc;
  ~GcScope() { XFreeGC(display, gc); }
};

}  // namespace

std::unique_ptr<zBitmap> CreateBitmap(const zDibBitmap& dib, Display* display) {
  const int w = dib.Width(), h = dib.Height();
  if (!display || !ImageSizeAllowed(w, h)) return nullptr;
  DibPixelMapper mapper(dib, [](const PaletteColor& c) {
    return zApp::instance().pixelFor(zColor(c.red, c.green, c.blue));
  });
  if (!mapper.Ok()) {
    std::fputs("Inable to create XImage\n", stderr);
    return nullptr;
  }
  std::vector<unsigned long> row(static_cast<size_t>(w));
  const int screen = DefaultScreen(display);
  const unsigned depth = static_cast<unsigned>(DefaultDepth(display, screen));
  // The pixels go to the server a band of rows at a time: an X image of the
  // whole bitmap would take four times the bitmap again.
  XImageScope x{XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, nullptr,
                             static_cast<unsigned>(w), 1, BitmapPad(display), 0)};
  if (!x.image) {
    std::fputs("Inable to create XImage\n", stderr);
    return nullptr;
  }
  XImage* image = x.image;
  const int bandRows = RowsPerBand(image->bytes_per_line, h, kImageBandBytes);
  image->height = bandRows;
  image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(bandRows)));
  if (!image->data) {
    std::fputs("Inable to create XImage\n", stderr);
    return nullptr;
  }
  auto bitmap = std::make_unique<zBitmap>(w, h);
  if (!bitmap->valid()) return nullptr;
  // A GC of the pixmap's own: a window's GC may carry a paint clip.
  GcScope gc{display, XCreateGC(display, bitmap->pixmap(), 0, nullptr)};
  for (int top = 0; top < h; top += bandRows) {
    const int rows = std::min(bandRows, h - top);
    for (int r = 0; r < rows; ++r) {
      mapper.Row(top + r, row.data());
      for (int x = 0; x < w; ++x) XPutPixel(image, x, r, row[static_cast<size_t>(x)]);
    }
    XPutImage(display, bitmap->pixmap(), gc.gc, image, 0, 0, 0, top, static_cast<unsigned>(w), static_cast<unsigned>(rows));
  }
  return bitmap;
}
