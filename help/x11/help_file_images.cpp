#include "help/x11/help_file_images.h"

#include "help/image_dib.h"
#include "help/image_limits.h"
#include "help/x11/dib_pixmap.h"
#include "help/x11/x_page_canvas.h"

namespace {

std::int64_t PixelsOf(const zBitmap& b) { return static_cast<std::int64_t>(b.size().x) * b.size().y; }

}  // namespace

HelpFileImages::HelpFileImages(HelpFile& file, Display* display)
    : file_(file),
      display_(display),
      cache_([this](int32_t id) { return LoadEmbeddedImage(id); }, 10, PixelsOf, kMaxCachedImagePixels) {}

std::unique_ptr<zBitmap> HelpFileImages::LoadEmbeddedImage(int32_t imageId) {
  std::unique_ptr<DibImage> image = file_.LoadEmbeddedDib(imageId);
  std::unique_ptr<zBitmap> bitmap;
  if (image && image->CurrentEntry()) {
    const zDibBitmap& dib = *image->CurrentEntry();
    // The images it replaces leave the X server before this one arrives.
    cache_.MakeRoom(static_cast<std::int64_t>(dib.Width()) * dib.Height());
    bitmap = CreateBitmap(dib, display_);
  }
  if (!bitmap) {
    // A fresh pixmap holds whatever the server had: the blank image is white.
    bitmap = std::make_unique<zBitmap>(20, 20);
    GC gc = XCreateGC(display_, bitmap->pixmap(), 0, nullptr);
    XSetForeground(display_, gc, WhitePixel(display_, DefaultScreen(display_)));
    XFillRectangle(display_, bitmap->pixmap(), gc, 0, 0, 20, 20);
    XFreeGC(display_, gc);
  }
  return bitmap;
}

zBitmap* HelpFileImages::GetImage(int32_t imageId) { return cache_.CachedImage(imageId); }

ImageSize HelpFileImages::SizeOf(TextMeasurer&, int32_t imageId) {
  zBitmap* b = GetImage(imageId);
  return b ? ImageSize{b->size().x, b->size().y} : ImageSize{20, 20};
}

void HelpFileImages::Draw(PageCanvas& canvas, int32_t imageId, int32_t x, int32_t y) {
  auto* z = dynamic_cast<ZPageCanvas*>(&canvas);
  zBitmap* b = GetImage(imageId);
  if (!z || !b) return;
  z->display().drawBitmap(*b, zPoint{x, y});
}
