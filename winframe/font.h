#pragma once

#include <X11/Xlib.h>

#include "winframe/zstring.h"

/// Text metrics of a font: heights, leading and widths in pixels.
struct zTextMetrics {
  int height = 0;
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int avgCharWidth = 0;
  int maxCharWidth = 0;
};

/// A point size in tenths of a point, converted to pixels at the screen
/// resolution (75 dpi before the display is open).
class zPrPoint {
 public:
  zPrPoint(int xTenths, int yTenths, void* display = nullptr);
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  int w_;
  int h_;
};

/// Font flags.
constexpr int kFontItalic = 1;
constexpr int kFontUnderline = 2;
constexpr int kFontStrikeOut = 4;

/// An X font; never without one: a request that no font matches falls
/// back to "fixed".
class zFont {
 public:
  /// By X font name or alias.
  explicit zFont(const char* xName);
  /// By face, size pair in pixels (a negative height is the character
  /// height), weight (700 and up bold), pitch, family and flags.
  zFont(const char* face, int pixelWidth, int pixelHeight, int weight = 400, int pitch = 0,
        int family = 0, int flags = 0);
  zFont(const char* face, const zPrPoint& size, int weight = 400, int pitch = 0, int family = 0,
        int flags = 0);
  ~zFont();
  zFont(const zFont&) = delete;
  zFont& operator=(const zFont&) = delete;

  XFontStruct* xfont() const { return font_; }
  int flags() const { return flags_; }
  const zString& name() const { return name_; }
  zTextMetrics metrics() const;
  int textWidth(const char* s, int n) const;

  /// Program-wide stock fonts: 11 the small fixed cell font (6x10),
  /// 13 the default fixed font. Owned by the framework.
  static zFont* stock(int id);
  /// Frees the stock fonts; called before the display closes.
  static void releaseStockFonts();

 private:
  void load(const char* face, int pixelHeight, int weight, int flags);
  XFontStruct* font_ = nullptr;
  int flags_ = 0;
  zString name_;
};

/// The dialog font's average character width and height, the base of
/// dialog units: "Helv" 8 points plus the resource incFontInDialogBy.
struct DialogFontMetrics {
  int avgCharWidth;
  int height;
};
DialogFontMetrics dialogFontMetrics();
/// The same measures of another font, for dialog units based on it.
DialogFontMetrics dialogFontMetrics(const zFont& font);
