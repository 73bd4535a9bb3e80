#pragma once

// The images of the attached help file as the page needs them. Layout
// learns an image's size from its headers (kept by id), never by decoding
// it. Painting decodes into X bitmaps kept in the file's image cache of 10
// entries, which together hold at most kMaxCachedImagePixels pixels in the
// server. The images on screen stay in the cache; an image that does not fit
// beside them is not decoded but shown as a blank box of its size (it is
// "skipped") until the view moves so that it fits. An image whose headers
// cannot be read is a blank 20 x 20 box; one whose pixels cannot be decoded
// a blank box of its size.

#include <X11/Xlib.h>

#include <map>
#include <set>
#include <vector>

#include "help/help_file.h"
#include "help/image_cache.h"
#include "help/layout_display.h"
#include "winframe/bitmap.h"

class HelpFileImages : public PageImages {
 public:
  HelpFileImages(HelpFile& file, Display* display);

  /// The bitmap of an image id, owned by the cache and valid until the next
  /// call: draw or measure it at once and ask again for every use. nullptr
  /// for an image that cannot be decoded.
  zBitmap* GetImage(int32_t imageId);

  ImageSize SizeOf(TextMeasurer& display, int32_t imageId) override;
  void Draw(PageCanvas& canvas, int32_t imageId, int32_t x, int32_t y) override;
  void DrawAll(PageCanvas& canvas, const std::vector<ImagePlacement>& placements,
               const std::vector<int32_t>& shown) override;

  /// The areas of skipped images in `view` that now fit beside the images
  /// `shown` there, to be painted again; those and the skipped images off
  /// the view are no longer remembered.
  std::vector<PageRect> SkippedThatFit(const std::vector<int32_t>& shown, const PageRect& view);
  /// Forgets the skipped images: the page is laid out and painted anew.
  void ForgetSkipped() { skipped_.clear(); }

  const ImageCache<zBitmap>& Cache() const { return cache_; }
  /// How many images were decoded so far.
  int Decodes() const { return decodes_; }

 private:
  ImageSize SizeOf(int32_t imageId);
  std::unique_ptr<zBitmap> LoadEmbeddedImage(int32_t imageId);
  void DrawOne(PageCanvas& canvas, int32_t imageId, const std::vector<ImagePlacement>& placements, zBitmap* bitmap);
  /// The bitmap of an image of this paint: held, or decoded when it fits
  /// beside the kept images; null for a blank box.
  zBitmap* BitmapToDraw(int32_t imageId, bool& skipped);
  PageRect BoxOf(const ImagePlacement& p);

  HelpFile& file_;
  Display* display_;
  ImageCache<zBitmap> cache_;
  std::map<int32_t, ImageSize> sizes_;
  std::set<int32_t> undecodable_;
  std::vector<ImagePlacement> skipped_;
  int decodes_ = 0;
};
