#include "help/x11/help_file_images.h"

#include <algorithm>
#include <new>

#include "help/image_dib.h"
#include "help/image_limits.h"
#include "help/x11/dib_pixmap.h"
#include "help/x11/x_page_canvas.h"
#include "winframe/app.h"

namespace {

std::int64_t PixelsOf(const zBitmap& b) { return static_cast<std::int64_t>(b.size().x) * b.size().y; }
std::int64_t AreaOf(const ImageSize& s) { return static_cast<std::int64_t>(s.width) * s.height; }

}  // namespace

HelpFileImages::HelpFileImages(HelpFile& file, Display* display)
    : file_(file),
      display_(display),
      cache_([this](int32_t id) { return LoadEmbeddedImage(id); }, 10, PixelsOf, kMaxCachedImagePixels) {}

std::unique_ptr<zBitmap> HelpFileImages::LoadEmbeddedImage(int32_t imageId) {
  if (undecodable_.count(imageId)) return nullptr;
  ++decodes_;
  debugTrace("lumid: image %d decoded", imageId);
  std::unique_ptr<zBitmap> bitmap;
  try {
    std::unique_ptr<DibImage> image = file_.LoadEmbeddedDib(imageId);
    if (image && image->CurrentEntry()) {
      const zDibBitmap& dib = *image->CurrentEntry();
      // The images it replaces leave the X server before this one arrives.
      cache_.MakeRoom(static_cast<std::int64_t>(dib.Width()) * dib.Height());
      bitmap = CreateBitmap(dib, display_);
    }
    // Known from now on as a blank box: never decoded again.
    if (!bitmap) undecodable_.insert(imageId);
  } catch (const std::bad_alloc&) {
    // Too little memory now: a blank box of its size this time, decoded
    // again when it is painted again.
    return nullptr;
  }
  return bitmap;
}

zBitmap* HelpFileImages::GetImage(int32_t imageId) { return cache_.CachedImage(imageId); }

ImageSize HelpFileImages::SizeOf(int32_t imageId) {
  auto known = sizes_.find(imageId);
  if (known != sizes_.end()) return known->second;
  ImageSize size{20, 20};
  int width = 0, height = 0;
  if (file_.EmbeddedImageSize(imageId, width, height)) size = ImageSize{width, height};
  sizes_.emplace(imageId, size);
  return size;
}

ImageSize HelpFileImages::SizeOf(TextMeasurer&, int32_t imageId) { return SizeOf(imageId); }

void HelpFileImages::DrawOne(PageCanvas& canvas, int32_t imageId, const std::vector<ImagePlacement>& placements,
                             zBitmap* bitmap) {
  auto* z = dynamic_cast<ZPageCanvas*>(&canvas);
  if (!z) return;
  const ImageSize size = SizeOf(imageId);
  for (const ImagePlacement& p : placements) {
    if (p.imageId != imageId) continue;
    if (bitmap && bitmap->size().x == size.width && bitmap->size().y == size.height)
      z->display().drawBitmap(*bitmap, zPoint{p.x, p.y});
    else  // the blank box that layout made room for
      z->display().fillRect(zRect{p.x, p.y, p.x + size.width, p.y + size.height}, zColor(255, 255, 255));
  }
}

void HelpFileImages::Draw(PageCanvas& canvas, int32_t imageId, int32_t x, int32_t y) {
  DrawAll(canvas, {ImagePlacement{imageId, x, y}});
}

void HelpFileImages::DrawAll(PageCanvas& canvas, const std::vector<ImagePlacement>& placements) {
  // Each image once, those held in the cache first: no image of this paint
  // pushes out another that it still shows.
  std::vector<int32_t> ids;
  for (const ImagePlacement& p : placements)
    if (std::find(ids.begin(), ids.end(), p.imageId) == ids.end()) ids.push_back(p.imageId);
  std::stable_partition(ids.begin(), ids.end(), [this](int32_t id) { return cache_.Holds(id); });
  // One paint decodes at most what the cache can hold.
  std::int64_t decoded = 0;
  for (int32_t id : ids) {
    zBitmap* bitmap = nullptr;
    if (cache_.Holds(id)) {
      bitmap = GetImage(id);
    } else if (!undecodable_.count(id)) {
      const std::int64_t pixels = AreaOf(SizeOf(id));
      if (decoded == 0 || decoded + pixels <= kMaxCachedImagePixels) {
        decoded += pixels;
        bitmap = GetImage(id);
      }
    }
    DrawOne(canvas, id, placements, bitmap);
  }
}
