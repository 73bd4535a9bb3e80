#pragma once

#include <cstdint>

#include "help/page_growable_array.h"

// An RGB colour value: three colour bytes and a flag byte that takes no part
// in comparisons.
struct RgbColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t flags = 0;
};

inline bool SameRgb(const RgbColor& a, const RgbColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

constexpr RgbColor kBlack{0, 0, 0, 0};
constexpr RgbColor kLinkBlue{0, 0, 255, 0};

// The colours used by pages, each once, indexed in the order of first use.
class ColorList {
 public:
  ColorList() : colors_(1, RgbColor{}) {}

  // Index of the first entry with the same red, green and blue; a new colour
  // is stored whole at index `count`.
  int32_t ColorIndex(const RgbColor& color);
  // The colour at `index`; black outside [0, count).
  RgbColor Entry(int32_t index) const;
  int32_t count() const { return count_; }

 private:
  GrowableArray<RgbColor> colors_;
  int32_t count_ = 0;
};
