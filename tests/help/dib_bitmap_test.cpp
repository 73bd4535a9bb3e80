/*
 * Tests zDibBitmap's pixel storage at 1, 4 and 8 bits. Rows are padded to 4 bytes and stored
 * bottom row first, and values are masked to the depth. Reads outside answer 0 and writes outside
 * store nothing. It also covers size limits, default palettes and palette quads, and the dump
 * format. Finally, the info header block behind a file header, followed by the bitmap's bytes,
 * must decode in ImageMagick and Netpbm to the pixels set.
 */
#include "help/dib_bitmap.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "help/image_trace.h"
#include "tests/support/help/image_fixtures.h"
#include "tests/support/test_dir.h"

namespace {

TEST(DibBitmap, PixelPacking) {
  // 1 bit, 9 pixels wide: a stride of 4; pixel 8 is bit 7 of byte 1.
  zDibBitmap one(9, 2, 1);
  EXPECT_EQ(one.Stride(), 4);
  EXPECT_EQ(one.Bits().size(), 8u);
  // Values are masked to the depth: 3 stores 1.
  one.SetPixel(8, 0, 3);
  EXPECT_EQ(one.GetPixel(8, 0), 1);
  // y = 0 is the top row, stored last.
  EXPECT_EQ(one.Bits()[4 + 1], 0x80);
  EXPECT_EQ(one.Bits()[1], 0);

  zDibBitmap four(3, 1, 4);
  four.SetPixel(1, 0, 0x5);
  // 0x1F is cut to 0xF; pixel 0 takes the high nibble, so the byte reads 0xF5.
  four.SetPixel(0, 0, 0x1F);
  EXPECT_EQ(four.Bits()[0], 0xF5);
  // Clearing pixel 1 leaves pixel 0's nibble alone.
  four.SetPixel(1, 0, 0);
  EXPECT_EQ(four.Bits()[0], 0xF0);
  EXPECT_EQ(four.GetPixel(0, 0), 0xF);

  zDibBitmap eight(5, 2, 8);
  // 5 bytes padded up to 8.
  EXPECT_EQ(eight.Stride(), 8);
  // Row 1 is the bottom row and is stored first, so pixel 4 is byte 4; 0x1AB keeps only its low
  // byte.
  eight.SetPixel(4, 1, 0x1AB);
  EXPECT_EQ(eight.Bits()[4], 0xAB);
  EXPECT_EQ(eight.GetPixel(4, 1), 0xAB);

  // Other depths store nothing and have no palette above 8 bits.
  zDibBitmap deep(4, 4, 24);
  EXPECT_EQ(deep.Palette(), nullptr);
  deep.SetPixel(1, 1, 7);
  EXPECT_EQ(deep.GetPixel(1, 1), 0);
  EXPECT_EQ(zDibBitmap(4, 4, 16).Palette(), nullptr);

  // Palettes by depth: black and white; the standard colours first.
  EXPECT_EQ(one.Palette()->ColorCount(), 2);
  EXPECT_EQ(four.Palette()->ColorAt(12), StandardColor(12));
  EXPECT_EQ(eight.Palette()->ColorCount(), 256);
}

TEST(DibBitmap, NewBitmapIsZeroAndOutsideIsSafe) {
  zDibBitmap b(7, 3, 8);
  for (auto byte : b.Bits()) EXPECT_EQ(byte, 0);
  // Outside the bitmap: read 0, store nothing.
  b.SetPixel(7, 0, 5);
  b.SetPixel(-1, 0, 5);
  b.SetPixel(0, 3, 5);
  for (auto byte : b.Bits()) EXPECT_EQ(byte, 0);
  EXPECT_EQ(b.GetPixel(-1, -1), 0);
  EXPECT_FALSE(b.Contains(7, 0));
  EXPECT_TRUE(b.Contains(6, 2));

  struct Size {
    int w, h;
    bool ok;
  } sizes[] = {{0, 5, false}, {5, 0, false}, {-3, 5, false}, {32767, 1, true},
               {32768, 1, false}, {4096, 4096, true}, {4097, 4096, false}, {32767, 32767, false}};
  // Widths up to 32767 and areas up to 4096 x 4096 = 2^24 pixels get storage; larger or
  // non-positive sizes get none.
  for (const auto& s : sizes) {
    zDibBitmap big(s.w, s.h, 8);
    EXPECT_EQ(big.HasBits(), s.ok) << s.w << "x" << s.h;
    // SetPixel and Fill are called on bitmaps without storage as well.
    big.SetPixel(0, 0, 1);
    big.Fill(2);
  }
}

TEST(DibBitmap, DefaultColorCountAndQuads) {
  // A nonzero count is kept; 0 gives 2^bpp up to 8 bits, and 0 above that.
  EXPECT_EQ(zDibBitmap::DefaultColorCount(5, 8), 5);
  EXPECT_EQ(zDibBitmap::DefaultColorCount(0, 1), 2);
  EXPECT_EQ(zDibBitmap::DefaultColorCount(0, 4), 16);
  EXPECT_EQ(zDibBitmap::DefaultColorCount(0, 8), 256);
  EXPECT_EQ(zDibBitmap::DefaultColorCount(0, 24), 0);

  zDibBitmap b(2, 2, 1);
  const std::uint8_t quads[] = {10, 20, 30, 0, 40, 50, 60, 0};
  // Quads are blue, green, red, reserved, so 10, 20, 30 becomes red 30, green 20, blue 10.
  b.SetPaletteFromQuads(quads);
  EXPECT_EQ(b.Palette()->ColorAt(0), RgbColor(30, 20, 10));
  std::uint8_t back[8] = {};
  // Writing the palette back must reproduce the quads byte for byte.
  b.WritePaletteQuads(back);
  EXPECT_EQ(std::string(back, back + 8), std::string(quads, quads + 8));
}

// The bitmap's own bytes behind a file header and its info header block
// must be a BMP that outside decoders read as the pixels we set.
TEST(DibBitmap, InfoHeaderAndBitsDecodeElsewhere) {
  TestDir dir;
  for (int bpp : {1, 4, 8})
    for (int width : {1, 7, 8, 9, 13, 33}) {
      SCOPED_TRACE(testing::Message() << bpp << " bits, width " << width);
      const int height = 3, colors = 1 << bpp;
      std::vector<RgbColor> palette;
      // A red ramp from 0 to 255 across the palette; colors - 1 is at least 1, since bpp starts at
      // 1.
      for (int i = 0; i < colors; ++i) palette.emplace_back(i * 255 / (colors - 1), 255 - i * 255 / (colors - 1), 77);
      zDibBitmap b(width, height, bpp, 1, palette.data(), colors);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.SetPixel(x, y, (x * 5 + y * 3) % colors);
      // 40 header bytes, then 4 per palette entry; byte 14 is the bit count's low byte.
      std::vector<std::uint8_t> block = b.BuildInfoHeader();
      ASSERT_EQ(block.size(), 40u + 4u * static_cast<unsigned>(colors));
      EXPECT_EQ(block[0], 40);
      EXPECT_EQ(block[14], bpp);
      // The 14-byte file header: magic, file size, a zero for the two reserved words, and the
      // offset of the bits.
      std::string file = "BM";
      const std::uint32_t offset = 14 + static_cast<std::uint32_t>(block.size());
      putU32(file, offset + static_cast<std::uint32_t>(b.Bits().size()));
      putU32(file, 0);
      putU32(file, offset);
      file.append(block.begin(), block.end());
      file.append(b.Bits().begin(), b.Bits().end());
      std::string path = dir.write("d.bmp", file);
      // Expected RGB from the top row down, looked up through the indices the bitmap holds.
      std::string expected;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const RgbColor& c = palette[static_cast<std::size_t>(b.GetPixel(x, y))];
          expected += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
        }
      EXPECT_EQ(Oracle(std::string(kConvert) + " " + path + " -depth 8 rgb:-"), expected);
      EXPECT_EQ(PpmPixels(Oracle("bmptopnm " + path + " 2>/dev/null | ppmtoppm")), expected);
    }
}

TEST(DibBitmap, Dump) {
  std::vector<std::string> lines;
  SetImageTraceSink([&](const std::string& l) { lines.push_back(l); });
  // 120 pixels at 4 bits in one row, so the dump must wrap that row over three lines.
  zDibBitmap b(120, 1, 4);
  b.SetPixel(0, 0, 0xA);
  b.Dump();
  SetImageTraceSink(nullptr);
  ASSERT_EQ(lines.size(), 1u + 17u + 3u + 1u);  // start, palette, three row lines, end
  EXPECT_EQ(lines.front(), "zDibBitmap Start");
  EXPECT_EQ(lines[1], "ziColorTable with 16 colors");
  EXPECT_EQ(lines.back(), "zDibBitmap End");
  // Values on a line: its words less "row N:" or "row N cont:".
  auto count = [](const std::string& l) {
    std::istringstream in(l);
    std::string word;
    int words = 0;
    while (in >> word) ++words;
    return words - (l.find("cont") != std::string::npos ? 3 : 2);
  };
  // The row's 120 values split as 51 on the first line, 50 on the continuation and 19 on the last;
  // values print as lowercase hex, so 0xA shows as a.
  EXPECT_EQ(lines[18].rfind("  row 0: a 0 ", 0), 0u) << lines[18];
  EXPECT_EQ(count(lines[18]), 51);
  EXPECT_EQ(lines[19].rfind("   row 0 cont: ", 0), 0u) << lines[19];
  EXPECT_EQ(count(lines[19]), 50);
  EXPECT_EQ(count(lines[20]), 19);
}

}  // namespace
