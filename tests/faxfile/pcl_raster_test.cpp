#include "faxfile/pcl_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes convert(const Bytes& rowStart, bool noScale) {
  std::uint8_t row[kRowBytes] = {};
  for (std::size_t i = 0; i < rowStart.size(); ++i) row[i] = rowStart[i];
  std::uint8_t out[kOutRowMax + 8];
  std::size_t n = convertRow(row, noScale, out);
  return Bytes(out, out + n);
}

TEST(ConvertRow, ScaledAndRawBytes) {
  struct Case {
    Bytes row;
    Bytes scaled;
    Bytes raw;
  };
  const Case cases[] = {
      {{0x80}, {0x80, 0x00, 0x00}, {0x80, 0x00}},  // one black pixel at 0
      {{0xFF}, {0xFF, 0xE0, 0x00}, {0xFF, 0x00}},
      {{0x01}, {0x00, 0x20, 0x00}, {0x01, 0x00}},
      {{0x04}, {0x03, 0x80, 0x00}, {0x04, 0x00}},  // pixel 5 is drawn twice
      {{0x20}, {0x30, 0x00, 0x00}, {0x20, 0x00}},  // pixel 2 is drawn twice
      {{0x00, 0x01}, {0x00, 0x00, 0x04, 0x00}, {0x00, 0x01, 0x00}},
      {{}, {0x00, 0x00, 0x00}, {0x00, 0x00}},  // all white: byte 0 is still sent
      {{0x00, 0x80, 0x00, 0x00}, {0x00, 0x10, 0x00, 0x00}, {0x00, 0x80, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.row, false), c.scaled);
    EXPECT_EQ(convert(c.row, true), c.raw);
  }
}

TEST(ConvertRow, RowLengths) {
  // A fax row of 1728 pixels whose last pixel is black.
  Bytes full(216, 0);
  full[215] = 0x01;
  EXPECT_EQ(convert(full, false).size(), 310u);
  EXPECT_EQ(convert(full, true).size(), 217u);
  Bytes widest(kRowBytes, 0xFF);
  Bytes scaled = convert(widest, false);
  EXPECT_EQ(scaled.size(), 459u);  // the last pixel completes a byte and starts one more
  EXPECT_LE(scaled.size(), kOutRowMax);
}

// Reference for the scaled form: the 10 output pixels of each byte, each
// output byte after the first repeating the last pixel of the one before.
TEST(ConvertRow, MatchesPixelReference) {
  Bytes row;
  for (int i = 0; i < 40; ++i) row.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  std::vector<int> pixels;
  for (std::uint8_t b : row)
    for (int i = 0; i < 8; ++i) {
      pixels.push_back((b >> (7 - i)) & 1);
      if (i == 2 || i == 5) pixels.push_back((b >> (7 - i)) & 1);
    }
  Bytes expect;
  std::size_t at = 0;
  int first = 1;
  while (at < pixels.size()) {
    std::uint8_t byte = 0;
    int bit = 7;
    if (!first) byte = static_cast<std::uint8_t>(pixels[at - 1] << bit--);
    while (bit >= 0 && at < pixels.size()) byte = static_cast<std::uint8_t>(byte | (pixels[at++] << bit--));
    expect.push_back(byte);
    if (bit < 0 && at == pixels.size()) expect.push_back(static_cast<std::uint8_t>(pixels[at - 1] << 7));
    first = 0;
  }
  expect.push_back(0);
  EXPECT_EQ(convert(row, false), expect);
}

TEST(FaxRow, RunsSetTheRightPixels) {
  struct Case {
    std::vector<int> runs;  // white, black, white, ...
    Bytes expect;           // the row's first bytes
    int cursor;
    std::uint8_t byte318 = 0, byte319 = 0;
  };
  const Case cases[] = {
      {{0, 1}, {0x80, 0x00}, 1},
      {{3, 2}, {0x18, 0x00}, 5},
      {{6, 12}, {0x03, 0xFF, 0xC0}, 18},
      {{0, 16, 8, 1}, {0xFF, 0xFF, 0x00, 0x80}, 25},
      {{2559, 1}, {}, 2560, 0x00, 0x01},
      {{2550, 100}, {}, 2560, 0x03, 0xFF},  // black past the row's end is dropped
      {{3000, 5}, {}, 2560, 0x00, 0x00},    // so is white
  };
  for (const Case& c : cases) {
    FaxRow row;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      if (i % 2 == 0) row.skipWhite(c.runs[i]);
      else row.paintBlack(c.runs[i]);
    }
    EXPECT_EQ(row.cursor(), c.cursor);
    for (std::size_t i = 0; i < c.expect.size(); ++i) EXPECT_EQ(row.bytes()[i], c.expect[i]) << i;
    EXPECT_EQ(row.bytes()[318], c.byte318);
    EXPECT_EQ(row.bytes()[319], c.byte319);
  }
}

}  // namespace
