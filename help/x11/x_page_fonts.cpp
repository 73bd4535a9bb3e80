/*
 * Adapts framework fonts to page layout: ToTextMetrics copies the metric fields across, CreateFont
 * wraps a new zFont in a ZPageFont, and Metrics reads one back.
 */
#include "help/x11/x_page_fonts.h"

TextMetrics ToTextMetrics(const zTextMetrics& m) {
  TextMetrics t;
  t.height = m.height;
  t.ascent = m.ascent;
  t.descent = m.descent;
  t.internalLeading = m.internalLeading;
  t.externalLeading = m.externalLeading;
  t.aveCharWidth = m.avgCharWidth;
  t.maxCharWidth = m.maxCharWidth;
  return t;
}

std::unique_ptr<PageFont> ZFontFactory::CreateFont(const FontRequest& r) {
  auto font = std::make_unique<zFont>(r.face.c_str(), zPrPoint(0, r.decipoints), r.weight, r.pitch, r.family, r.flags);
  return std::make_unique<ZPageFont>(std::move(font));
}

TextMetrics ZFontFactory::Metrics(const PageFont& font) {
  // Metrics are read from the font itself, client-side: no window is needed.
  zFont* f = ZFontOf(&font);
  // A null font yields zeroed metrics.
  return f ? ToTextMetrics(f->metrics()) : TextMetrics{};
}
