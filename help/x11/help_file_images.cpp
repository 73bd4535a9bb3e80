#include "help/x11/help_file_images.h"

#include <algorithm>
#include <functional>
#include <new>

#include "help/image_dib.h"
#include "help/image_limits.h"
#include "help/x11/dib_pixmap.h"
#include "help/x11/x_page_canvas.h"
#include "winframe/app.h"

namespace {

std::int64_t PixelsOf(const zBitmap& b) { return static_cast<std::int64_t>(b.size().x) * b.size().y; }
std::int64_t AreaOf(const ImageSize& s) { return static_cast<std::int64_t>(s.width) * s.height; }

// Entries the cache leaves alone while making room, for one scope.
class KeptScope {
 public:
  KeptScope(ImageCache<zBitmap>& cache, std::function<bool(int32_t)> kept) : cache_(cache) {
    cache_.Keep(std::move(kept));
  }
  ~KeptScope() { cache_.Keep(nullptr); }
  KeptScope(const KeptScope&) = delete;
  KeptScope& operator=(const KeptScope&) = delete;

 private:
  ImageCache<zBitmap>& cache_;
};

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
  DrawAll(canvas, {ImagePlacement{imageId, x, y}}, {imageId});
}

zBitmap* HelpFileImages::BitmapToDraw(int32_t imageId, bool& skipped) {
  skipped = false;
  try {
    if (cache_.Holds(imageId)) return GetImage(imageId);
    if (undecodable_.count(imageId)) return nullptr;
    if (!cache_.Fits(AreaOf(SizeOf(imageId)))) {
      skipped = true;
      return nullptr;
    }
    return GetImage(imageId);
  } catch (const std::bad_alloc&) {
    return nullptr;  // the box; painted again with the next paint
  }
}

PageRect HelpFileImages::BoxOf(const ImagePlacement& p) {
  const ImageSize size = SizeOf(p.imageId);
  return PageRect{p.x, p.y, p.x + size.width, p.y + size.height};
}

void HelpFileImages::DrawAll(PageCanvas& canvas, const std::vector<ImagePlacement>& placements,
                             const std::vector<int32_t>& shown) {
  // Each image once, those held in the cache first.
  std::vector<int32_t> ids;
  for (const ImagePlacement& p : placements)
    if (std::find(ids.begin(), ids.end(), p.imageId) == ids.end()) ids.push_back(p.imageId);
  std::stable_partition(ids.begin(), ids.end(), [this](int32_t id) { return cache_.Holds(id); });
  // What is on screen, and what this paint shows, stays: no image decoded
  // now pushes out another that the view still shows, so scrolling and
  // exposing a view whose images fit the budget decode nothing again.
  auto kept = [&](int32_t id) {
    return std::find(shown.begin(), shown.end(), id) != shown.end() ||
           std::find(ids.begin(), ids.end(), id) != ids.end();
  };
  KeptScope keep(cache_, kept);
  for (int32_t id : ids) {
    bool skipped = false;
    zBitmap* bitmap = BitmapToDraw(id, skipped);
    skipped_.erase(std::remove_if(skipped_.begin(), skipped_.end(),
                                  [&](const ImagePlacement& p) { return p.imageId == id; }),
                   skipped_.end());
    if (skipped)
      for (const ImagePlacement& p : placements)
        if (p.imageId == id) skipped_.push_back(p);
    DrawOne(canvas, id, placements, bitmap);
  }
}

std::vector<PageRect> HelpFileImages::SkippedThatFit(const std::vector<int32_t>& shown, const PageRect& view) {
  std::vector<PageRect> due;
  KeptScope keep(cache_, [&](int32_t id) { return std::find(shown.begin(), shown.end(), id) != shown.end(); });
  for (auto it = skipped_.begin(); it != skipped_.end();) {
    const PageRect box = BoxOf(*it);
    const PageRect seen{std::max(box.left, view.left), std::max(box.top, view.top), std::min(box.right, view.right),
                        std::min(box.bottom, view.bottom)};
    const bool inView = seen.left < seen.right && seen.top < seen.bottom;
    if (inView && !cache_.Fits(AreaOf(SizeOf(it->imageId)))) {
      ++it;
      continue;
    }
    // Off the view it is painted as it comes into view, like any image.
    if (inView) due.push_back(seen);
    it = skipped_.erase(it);
  }
  return due;
}
