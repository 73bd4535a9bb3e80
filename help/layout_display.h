#pragma once

// What layout and painting need from a display, and where image sizes and
// pixels come from. The X versions live in help/x11; tests use fakes.

#include <cstdint>
#include <vector>

#include "help/color_list.h"
#include "help/font_cache.h"

// A rectangle in page pixels: right = left + width, bottom = top + height.
struct PageRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
};

inline bool operator==(const PageRect& a, const PageRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct TextExtentSize {
  int32_t width = 0;
  int32_t height = 0;  // the font's ascent plus descent
};

// The measuring part of a display: layout selects fonts on it and measures.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual const PageFont* CurrentFont() const = 0;
  virtual void SetFont(const PageFont* font) = 0;
  virtual TextExtentSize TextExtent(const char* text, int32_t n) = 0;
  virtual TextMetrics CurrentMetrics() = 0;
};

struct PenSetting {
  RgbColor color;
  int32_t style = 0;
  int32_t width = 0;
};

// A display that can be painted on, in page coordinates. Text is drawn
// transparently with its top-left corner at (x, y): the baseline lies at
// y + ascent; an underlined font's underline is drawn with the text.
class PageCanvas : public TextMeasurer {
 public:
  // The area being repainted, in page coordinates.
  virtual PageRect ClipBox() = 0;
  // All that the view shows, in page coordinates: what stays on screen
  // after this paint.
  virtual PageRect ViewBox() { return ClipBox(); }
  virtual void PushFont(const PageFont* font) = 0;
  virtual void PopFont() = 0;
  virtual RgbColor TextColor() const = 0;
  virtual void SetTextColor(const RgbColor& color) = 0;
  virtual void PushPen(const PenSetting& pen) = 0;
  virtual void PopPen() = 0;
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  virtual void LineTo(int32_t x, int32_t y) = 0;
  // Filled with the current brush and outlined with the current pen.
  virtual void Circle(int32_t cx, int32_t cy, int32_t radius) = 0;
  virtual void TextOut(int32_t x, int32_t y, const char* text, int32_t n) = 0;
};

struct ImageSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Where a paint shows an image: its top-left corner.
struct ImagePlacement {
  int32_t imageId = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// The help file's images by id, as the page needs them.
class PageImages {
 public:
  virtual ~PageImages() = default;
  // The image's size; a blank 20 x 20 image stands for one that cannot be read.
  virtual ImageSize SizeOf(TextMeasurer& display, int32_t imageId) = 0;
  // Copies the image with its top-left corner at (x, y).
  virtual void Draw(PageCanvas& canvas, int32_t imageId, int32_t x, int32_t y) = 0;
  // Draws the images of one paint, which may choose the order; `shown` are
  // the ids of every image in the view, those painted among them.
  virtual void DrawAll(PageCanvas& canvas, const std::vector<ImagePlacement>& placements,
                       const std::vector<int32_t>& shown) {
    (void)shown;
    for (const ImagePlacement& p : placements) Draw(canvas, p.imageId, p.x, p.y);
  }
};
