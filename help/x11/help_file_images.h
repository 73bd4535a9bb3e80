#pragma once

// The images of the attached help file as the page needs them: decoded
// once into X bitmaps and kept in the file's image cache of 10 entries,
// which together hold at most kMaxCachedImagePixels pixels in the server.
// An image that is missing or cannot be read is an empty 20 x 20 bitmap,
// cached like any other.

#include <X11/Xlib.h>

#include "help/help_file.h"
#include "help/image_cache.h"
#include "help/layout_display.h"
#include "winframe/bitmap.h"

class HelpFileImages : public PageImages {
 public:
  HelpFileImages(HelpFile& file, Display* display);

  /// The bitmap of an image id, owned by the cache and valid until the next
  /// call: draw or measure it at once and ask again for every use.
  zBitmap* GetImage(int32_t imageId);

  ImageSize SizeOf(TextMeasurer& display, int32_t imageId) override;
  void Draw(PageCanvas& canvas, int32_t imageId, int32_t x, int32_t y) override;

  const ImageCache<zBitmap>& Cache() const { return cache_; }

 private:
  std::unique_ptr<zBitmap> LoadEmbeddedImage(int32_t imageId);

  HelpFile& file_;
  Display* display_;
  ImageCache<zBitmap> cache_;
};
