#pragma once

// Page fonts as framework fonts: each request becomes a zFont of the face,
// its size in tenths of a point (pixels at the screen resolution), weight
// and style flags. The framework maps the face to an X font family and
// never gives a missing font; underlines are drawn with the text.

#include <memory>

#include "help/font_cache.h"
#include "winframe/font.h"

class ZPageFont : public PageFont {
 public:
  explicit ZPageFont(std::unique_ptr<zFont> font) : font_(std::move(font)) {}
  zFont* font() const { return font_.get(); }

 private:
  std::unique_ptr<zFont> font_;
};

// The zFont behind a page font made by ZFontFactory; null for none.
inline zFont* ZFontOf(const PageFont* font) {
  return font ? static_cast<const ZPageFont*>(font)->font() : nullptr;
}

TextMetrics ToTextMetrics(const zTextMetrics& m);

class ZFontFactory : public FontFactory {
 public:
  std::unique_ptr<PageFont> CreateFont(const FontRequest& request) override;
  TextMetrics Metrics(const PageFont& font) override;
};
