/*
 * Wraps X core fonts. zFont loads by X name or by face, size, weight and flags, and falls back to
 * "fixed" when nothing matches. Face requests go through the font_names helpers: for each slant in
 * turn, the exact XLFD is tried first, then the nearest listed size. Stock fonts and the dialog
 * font are cached in function-local statics owned by unique_ptrs, and releaseStockFonts empties
 * both caches. The destructor calls XFreeFont only while the application's display is open.
 */
#include "winframe/font.h"

#include <X11/Xatom.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winframe/app.h"
#include "winframe/font_names.h"
#include "winframe/geometry.h"

namespace {

// Keyed by stock id and filled lazily by stock().
std::map<int, std::unique_ptr<zFont>>& stockFonts() {
  static std::map<int, std::unique_ptr<zFont>> fonts;
  return fonts;
}

std::unique_ptr<zFont>& dialogFont() {
  static std::unique_ptr<zFont> font;
  return font;
}

XFontStruct* loadNamed(Display* d, const std::string& name) {
  return name.empty() ? nullptr : XLoadQueryFont(d, name.c_str());
}

}  // namespace

// The third argument is ignored, and the resolution is 75 dpi when there is no app or open
// display. For example, 80 tenths at 75 dpi gives 80*75/72 = 83, then (83+5)/10 = 8 pixels.
zPrPoint::zPrPoint(int xTenths, int yTenths, void*) {
  int dpi = zApp::exists() && zApp::instance().displayOpen() ? zApp::instance().screenDpi() : 75;
  w_ = pointTenthsToPixels(xTenths, dpi);
  h_ = pointTenthsToPixels(yTenths, dpi);
}

// A null or unloadable name falls back to "fixed"; name_ records the font actually loaded.
zFont::zFont(const char* xName) {
  Display* d = zApp::instance().display();
  font_ = loadNamed(d, xName ? xName : "");
  name_ = xName ? xName : "";
  if (!font_) {
    font_ = XLoadQueryFont(d, "fixed");
    name_ = "fixed";
  }
}

// Width, pitch and family are ignored; only height, weight and flags reach load().
zFont::zFont(const char* face, int, int pixelHeight, int weight, int, int, int flags) {
  load(face, pixelHeight, weight, flags);
}

zFont::zFont(const char* face, const zPrPoint& size, int weight, int, int, int flags) {
  load(face, size.height(), weight, flags);
}

void zFont::load(const char* face, int pixelHeight, int weight, int flags) {
  Display* d = zApp::instance().display();
  flags_ = flags;
  // A negative height is taken by its magnitude, and 0 becomes 12 pixels.
  int pixels = std::abs(pixelHeight);
  if (pixels == 0) pixels = 12;
  std::string family = xFamilyForFace(face ? face : "");
  bool bold = weight >= 700;
  // Italic tries "i" and then "o"; upright requests use "r" on both passes.
  const char* slants[] = {(flags & kFontItalic) ? "i" : "r", (flags & kFontItalic) ? "o" : "r"};
  for (const char* slant : slants) {
    std::string exact = xlfdPattern(family, pixels, bold, slant);
    font_ = loadNamed(d, exact);
    if (font_) {
      name_ = exact;
      return;
    }
    // Bitmap fonts come in a few sizes only: take the nearest one.
    int count = 0;
    std::string any = xlfdPattern(family, 0, bold, slant);
    // Lists up to 200 fonts of any size for this family, weight and slant; a null list gives an
    // empty vector.
    char** list = XListFonts(d, any.c_str(), 200, &count);
    std::vector<std::string> names(list, list + (list ? count : 0));
    if (list) XFreeFontNames(list);
    // Empty when no listed name has a size, in which case loadNamed returns null and the next
    // slant is tried.
    std::string nearest = nearestXlfd(names, pixels);
    font_ = loadNamed(d, nearest);
    if (font_) {
      name_ = nearest;
      return;
    }
  }
  font_ = XLoadQueryFont(d, "fixed");
  name_ = "fixed";
}

zFont::~zFont() {
  if (font_ && zApp::exists() && zApp::instance().displayOpen()) XFreeFont(zApp::instance().display(), font_);
}

zTextMetrics zFont::metrics() const {
  zTextMetrics m;
  if (!font_) return m;
  m.ascent = font_->ascent;
  m.descent = font_->descent;
  m.height = m.ascent + m.descent;
  // The font's ascent plus descent minus the max_bounds ascent plus descent, floored at 0.
  m.internalLeading = m.height - (font_->max_bounds.ascent + font_->max_bounds.descent) > 0
                          ? m.height - (font_->max_bounds.ascent + font_->max_bounds.descent)
                          : 0;
  m.externalLeading = 0;
  m.maxCharWidth = font_->max_bounds.width;
  unsigned long avg = 0;
  long prop = XGetFontProperty(font_, XInternAtom(zApp::instance().display(), "AVERAGE_WIDTH", False), &avg)
                  ? static_cast<long>(avg)
                  : 0;
  std::vector<int> widths;
  // With no per_char table, widths stays empty and averageCharWidth falls back to
  // max_bounds.width.
  if (font_->per_char) {
    // Printable ASCII 0x20 to 0x7e, limited to the font's own range; per_char is indexed from
    // min_char_or_byte2.
    for (unsigned c = 0x20; c < 0x7f; ++c)
      if (c >= font_->min_char_or_byte2 && c <= font_->max_char_or_byte2)
        widths.push_back(font_->per_char[c - font_->min_char_or_byte2].width);
  }
  m.avgCharWidth = averageCharWidth(prop, widths, font_->max_bounds.width);
  return m;
}

int zFont::textWidth(const char* s, int n) const { return font_ ? XTextWidth(font_, s, n) : 0; }

zFont* zFont::stock(int id) {
  auto& fonts = stockFonts();
  auto it = fonts.find(id);
  if (it != fonts.end()) return it->second.get();
  // Id 11 loads "6x10" and any other id "fixed"; the pointer returned stays valid until
  // releaseStockFonts.
  const char* name = id == 11 ? "6x10" : "fixed";
  auto font = std::make_unique<zFont>(name);
  zFont* raw = font.get();
  fonts[id] = std::move(font);
  return raw;
}

void zFont::releaseStockFonts() {
  stockFonts().clear();
  dialogFont().reset();
}

DialogFontMetrics dialogFontMetrics() {
  auto& font = dialogFont();
  if (!font) {
    // Built once at 8 points plus incFontInDialogBy; for example, an increment of 2 gives 100
    // tenths.
    int tenths = (8 + zApp::instance().incFontInDialogBy()) * 10;
    font = std::make_unique<zFont>("Helv", zPrPoint(0, tenths));
  }
  return dialogFontMetrics(*font);
}

DialogFontMetrics dialogFontMetrics(const zFont& font) {
  const zTextMetrics m = font.metrics();
  return DialogFontMetrics{m.avgCharWidth, m.height};
}
