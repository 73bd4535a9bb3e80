#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "winframe/colour.h"
#include "winframe/font.h"
#include "winframe/geometry.h"

class zWindow;
class zBitmap;

/// A pen: line colour, style (0 solid) and width (0 thin).
struct zPen {
  zColor colour;
  int style = 0;
  int width = 0;
  zPen() = default;
  zPen(const zColor& c, int s = 0, int w = 0) : colour(c), style(s), width(w) {}
  /// Stock pens: 7 black.
  static zPen* stock(int id);
};

/// A brush: fill colour.
struct zBrush {
  zColor colour;
  zBrush() = default;
  explicit zBrush(const zColor& c) : colour(c) {}
};

/// Background modes of text drawing.
enum BackgroundMode { kTransparent = 0, kOpaque = 1 };

/// A window's drawing context: GC, font stack (fonts not owned, compared by
/// identity), text and background colours, pen and brush stacks and a
/// logical origin. Lock and unlock nest.
class zDisplay {
 public:
  explicit zDisplay(zWindow* window);
  /// A memory display: draws into a bitmap (selectBitmap), not a window.
  zDisplay();
  ~zDisplay();
  zDisplay(const zDisplay&) = delete;
  zDisplay& operator=(const zDisplay&) = delete;

  void lock();
  void unlock();

  Display* xdisplay() const;
  Drawable drawable() const;
  GC gc();

  zFont* font() const { return fonts_.empty() ? nullptr : fonts_.back(); }
  /// Replaces the top of the font stack; returns the font it replaced.
  zFont* setFont(zFont* f);
  void pushFont(zFont* f);
  zFont* popFont();
  zTextMetrics textMetrics() const;

  void setTextColour(const zColor& c) { text_ = c; }
  zColor textColour() const { return text_; }
  void setBackColour(const zColor& c) { back_ = c; }
  void setBackgroundMode(int mode) { mode_ = mode; }

  void pushPen(zPen* p) { pens_.push_back(p); }
  zPen* popPen();
  void pushBrush(zBrush* b) { brushes_.push_back(b); }
  zBrush* popBrush();

  zPoint origin() const { return origin_; }
  void setOrigin(const zPoint& p) { origin_ = p; }
  zPoint deviceToLogical(const zPoint& p) const { return zPoint{p.x + origin_.x, p.y + origin_.y}; }

  /// The part to paint, in logical coordinates: during a paint the exposed
  /// rectangle, else the whole drawable.
  zRect clipBox() const;
  /// Set by the window around its paint operation (device coordinates;
  /// an empty rectangle means the whole drawable).
  void setPaintRect(const zRect& device) { paint_ = device; }

  /// Text with its top-left corner at (x, y) in logical coordinates.
  void textOut(int x, int y, const char* s, int n);
  void moveTo(int x, int y) { pos_ = zPoint{x, y}; }
  void lineTo(int x, int y);
  void fillRect(const zRect& r, const zColor& c);
  /// A filled circle in the brush's colour, outlined with the pen.
  void circle(const zPoint& centre, int radius);
  /// Copies the whole bitmap with its top-left corner at `at` (GXcopy).
  void drawBitmap(const zBitmap& bitmap, const zPoint& at);
  /// Copies the `size` pixels at the top-left corner of `source` (a memory
  /// display, say) to `at` here (GXcopy).
  void copyFrom(zDisplay& source, const zPoint& size, const zPoint& at);

  /// Memory displays: the bitmap drawn into from now on (null for none).
  void selectBitmap(zBitmap* bitmap) { bitmap_ = bitmap; }

 private:
  void prepareText();
  short toDevice16(int v, int origin) const;
  /// Copies the `size` pixels at the top-left corner of `from` to `at`
  /// here (GXcopy).
  void copyArea(Drawable from, const zPoint& size, const zPoint& at);

  zWindow* window_ = nullptr;
  zBitmap* bitmap_ = nullptr;
  int locks_ = 0;
  GC gc_ = nullptr;
  std::vector<zFont*> fonts_;
  std::vector<zPen*> pens_;
  std::vector<zBrush*> brushes_;
  zColor text_;
  zColor back_ = zColor(255, 255, 255);
  int mode_ = kOpaque;
  zPoint origin_;
  zPoint pos_;
  zRect paint_;
};
