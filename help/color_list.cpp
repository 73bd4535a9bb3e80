/*
 * Keeps each colour once by a linear search on red, green and blue, so differing flag bytes never
 * make a new entry.
 */
#include "help/color_list.h"

int32_t ColorList::ColorIndex(const RgbColor& color) {
  for (int32_t i = 0; i < count_; ++i) {
    if (SameRgb(*colors_.Find(i), color)) return i;
  }
  colors_.At(count_) = color;
  return count_++;
}

RgbColor ColorList::Entry(int32_t index) const {
  // Unstored indices also give the default, black.
  if (index < 0 || index >= count_) return RgbColor{};
  const RgbColor* c = colors_.Find(index);
  return c ? *c : RgbColor{};
}
