#pragma once

#include <cstdint>

/// An RGB colour value: red, green, blue and a flag byte; its pixel
/// depends on red, green and blue alone.
struct zColor {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t flags = 0;

  zColor() = default;
  zColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t f = 0) : r(red), g(green), b(blue), flags(f) {}
  uint32_t rgb() const { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }
};
