#include "help/dib_render.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Every row of a bitmap through the mapper, from the top.
std::vector<unsigned long> AllRows(const zDibBitmap& b, const PixelOfColor& pixelOf) {
  DibPixelMapper mapper(b, pixelOf);
  std::vector<unsigned long> out;
  if (!mapper.Ok()) return out;
  std::vector<unsigned long> row(static_cast<std::size_t>(b.Width()));
  for (int y = 0; y < b.Height(); ++y) {
    mapper.Row(y, row.data());
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

TEST(DibRender, EachUsedColourResolvedOnce) {
  std::vector<PaletteColor> colors = {PaletteColor(1, 2, 3), PaletteColor(10, 20, 30), PaletteColor(100, 0, 0), PaletteColor(7, 7, 7)};
  zDibBitmap b(3, 2, 4, 1, colors.data(), 4);
  const int indices[2][3] = {{1, 0, 1}, {2, 1, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, indices[y][x]);
  std::map<int, int> lookups;  // red of the colour -> lookups
  auto values = AllRows(b, [&](const PaletteColor& c) {
    ++lookups[c.red];
    return static_cast<unsigned long>(c.red) << 16 | static_cast<unsigned long>(c.green) << 8 | c.blue;
  });
  EXPECT_EQ(values, (std::vector<unsigned long>{0x0A141E, 0x010203, 0x0A141E, 0x640000, 0x0A141E, 0x010203}));
  // Entries 0, 1 and 2 once each, over both rows; entry 3 and the unused
  // black entries never.
  EXPECT_EQ(lookups, (std::map<int, int>{{1, 1}, {10, 1}, {100, 1}}));
}

TEST(DibRender, NothingToRender) {
  auto never = [](const PaletteColor&) -> unsigned long {
    ADD_FAILURE();
    return 0;
  };
  EXPECT_FALSE(DibPixelMapper(zDibBitmap(0, 4, 8), never).Ok());
  EXPECT_FALSE(DibPixelMapper(zDibBitmap(4, 4, 24), never).Ok());
  // A table shorter than the depth: indices beyond it show entry 0.
  zDibBitmap shortTable(2, 1, 8, 1, std::make_unique<ziColorTable>(2));
  shortTable.SetPixel(1, 0, 200);
  EXPECT_EQ(AllRows(shortTable, [](const PaletteColor& c) -> unsigned long { return c.red + 1u; }),
            (std::vector<unsigned long>{1, 1}));
}

TEST(DibRender, RowsPerBand) {
  struct Case {
    long bytesPerLine;
    int height;
    long bandBytes;
    int rows;
  } cases[] = {
      {16384, 4096, 1 << 18, 16},  // 4096 pixels of 4 bytes: 16 rows a band
      {100, 7, 1 << 18, 7},        // a small image is one band
      {1 << 20, 10, 1 << 18, 1},   // a row larger than a band: one row
      {0, 5, 1 << 18, 5},
      {64, 0, 1 << 18, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(RowsPerBand(c.bytesPerLine, c.height, c.bandBytes), c.rows) << c.bytesPerLine;
}

}  // namespace
