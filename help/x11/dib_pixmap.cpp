#include "help/x11/dib_pixmap.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "help/dib_render.h"
#include "help/image_limits.h"
#include "winframe/app.h"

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
  const int screen = DefaultScreen(display);
  const unsigned depth = static_cast<unsigned>(DefaultDepth(display, screen));
  // The pixels go to the server a band of rows at a time: an X image of the
  // whole bitmap would take four times the bitmap again.
  XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0, nullptr,
                               static_cast<unsigned>(w), 1, BitmapPad(display), 0);
  if (!image) {
    std::fputs("Inable to create XImage\n", stderr);
    return nullptr;
  }
  const int bandRows = RowsPerBand(image->bytes_per_line, h, kImageBandBytes);
  image->height = bandRows;
  image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), static_cast<size_t>(bandRows)));
  if (!image->data) {
    XDestroyImage(image);
    std::fputs("Inable to create XImage\n", stderr);
    return nullptr;
  }
  auto bitmap = std::make_unique<zBitmap>(w, h);
  if (!bitmap->valid()) {
    XDestroyImage(image);
    return nullptr;
  }
  // A GC of the pixmap's own: a window's GC may carry a paint clip.
  GC gc = XCreateGC(display, bitmap->pixmap(), 0, nullptr);
  std::vector<unsigned long> row(static_cast<size_t>(w));
  for (int top = 0; top < h; top += bandRows) {
    const int rows = std::min(bandRows, h - top);
    for (int r = 0; r < rows; ++r) {
      mapper.Row(top + r, row.data());
      for (int x = 0; x < w; ++x) XPutPixel(image, x, r, row[static_cast<size_t>(x)]);
    }
    XPutImage(display, bitmap->pixmap(), gc, image, 0, 0, 0, top, static_cast<unsigned>(w), static_cast<unsigned>(rows));
  }
  XFreeGC(display, gc);
  XDestroyImage(image);
  return bitmap;
}
