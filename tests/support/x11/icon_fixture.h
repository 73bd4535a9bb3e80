#pragma once

#include <cstdint>
#include <vector>

#include "winframe/icon_image.h"

// Icon and cursor file images and bitmap resources for tests, laid out as
// the formats describe.

namespace iconfixture {

inline void put16(std::vector<uint8_t>& v, unsigned x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, uint32_t x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}

// A 32 x 32 file image laid out as the format describes: 4 bits per pixel
// with 16 colours for an icon (766 bytes), 1 bit with 2 colours for a
// cursor (326 bytes). Pixel colour index: column / 2 for the icon, the
// checkerboard of 8-pixel squares for the cursor; the left 4 columns are
// transparent.
inline std::vector<uint8_t> fileImage(int type) {
  int bpp = type == kIconFileType ? 4 : 1;
  int colours = 1 << bpp;
  size_t xorStride = (32 * bpp + 31) / 32 * 4;
  size_t andStride = 4;
  uint32_t imageBytes = static_cast<uint32_t>(40 + colours * 4 + xorStride * 32 + andStride * 32);
  std::vector<uint8_t> v;
  put16(v, 0);
  put16(v, static_cast<unsigned>(type));
  put16(v, 1);
  v.insert(v.end(), {32, 32, static_cast<uint8_t>(type == kIconFileType ? 16 : 2), 0});
  put16(v, type == kIconFileType ? 1 : 5);   // planes, or the hot spot's x
  put16(v, type == kIconFileType ? 4 : 9);   // bits, or the hot spot's y
  put32(v, imageBytes);
  put32(v, 22);
  put32(v, 40);
  put32(v, 32);
  put32(v, 64);
  put16(v, 1);
  put16(v, static_cast<unsigned>(bpp));
  for (int i = 0; i < 6; ++i) put32(v, 0);
  for (int i = 0; i < colours; ++i) v.insert(v.end(), {static_cast<uint8_t>(i * 16), static_cast<uint8_t>(i * 8), static_cast<uint8_t>(255 - i), 0});
  for (int row = 31; row >= 0; --row) {  // bottom-up
    std::vector<uint8_t> bits(xorStride, 0);
    for (int x = 0; x < 32; ++x) {
      int index = type == kIconFileType ? (x / 2) % 16 : ((x / 8 + row / 8) % 2);
      if (bpp == 4) bits[x / 2] |= static_cast<uint8_t>(index << (x % 2 ? 0 : 4));
      else bits[x / 8] |= static_cast<uint8_t>(index << (7 - x % 8));
    }
    v.insert(v.end(), bits.begin(), bits.end());
  }
  for (int row = 0; row < 32; ++row) v.insert(v.end(), {0xF0, 0, 0, 0});
  return v;
}

inline uint32_t paletteRgb(int i) { return (static_cast<uint32_t>(255 - i) << 16) | (static_cast<uint32_t>(i * 8) << 8) | static_cast<uint32_t>(i * 16); }

// The colours of a bitmap resource: its quarters red, green, blue and
// yellow, from the top left, then the dark pixel that marks the corner.
inline constexpr uint32_t kQuarterColours[5] = {0xE02020, 0x20C020, 0x2020E0, 0xE0E020, 0x101010};

// The colour of a bitmap resource's pixel: its quarters from the top left;
// a single dark pixel at (1, 1) marks the top-left corner.
inline uint32_t quarterRgb(int x, int y, int w, int h) {
  if (x == 1 && y == 1) return kQuarterColours[4];
  return kQuarterColours[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
}

// A bitmap resource (a device-independent bitmap without file header) of
// w x h pixels of quarterRgb, 8 bits per pixel with a palette of the five
// colours, or 24 bits; rows bottom-up, each padded to 4 bytes.
inline std::vector<uint8_t> bitmapResource(int w, int h, int bpp) {
  std::vector<uint8_t> v;
  put32(v, 40);
  put32(v, static_cast<uint32_t>(w));
  put32(v, static_cast<uint32_t>(h));
  put16(v, 1);
  put16(v, static_cast<unsigned>(bpp));
  put32(v, 0);
  put32(v, 0);
  put32(v, 0);
  put32(v, 0);
  put32(v, bpp == 8 ? 5 : 0);
  put32(v, 0);
  if (bpp == 8)
    for (uint32_t c : kQuarterColours) v.insert(v.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16), 0});
  const size_t stride = (static_cast<size_t>(w) * bpp + 31) / 32 * 4;
  for (int y = h - 1; y >= 0; --y) {
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < w; ++x) {
      const uint32_t c = quarterRgb(x, y, w, h);
      if (bpp == 8) {
        uint8_t i = 0;
        while (kQuarterColours[i] != c) ++i;
        row[static_cast<size_t>(x)] = i;
      } else {
        row[3 * static_cast<size_t>(x)] = static_cast<uint8_t>(c);
        row[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>(c >> 8);
        row[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>(c >> 16);
      }
    }
    v.insert(v.end(), row.begin(), row.end());
  }
  return v;
}

}  // namespace iconfixture
