/*
 * Runs the icon, cursor and bitmap decoders on images built by the test fixture. The tests check
 * the sizes worked out from the headers, the decoded colours and mask bits, and the cursor
 * hotspot. They also check that every truncated copy and each single corrupted header byte is
 * refused.
 */
#include "winframe/icon_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/x11/icon_fixture.h"

using iconfixture::fileImage;
using iconfixture::bitmapResource;
using iconfixture::paletteRgb;
using iconfixture::quarterRgb;


TEST(IconImage, DecodesIconAndCursorFileImages) {
  std::vector<uint8_t> icon = fileImage(kIconFileType);
  std::vector<uint8_t> cursor = fileImage(kCursorFileType);
  // These totals are fixed by the fixture, and iconResourceSize must reach the same numbers from
  // the headers alone.
  ASSERT_EQ(icon.size(), 766u);
  ASSERT_EQ(cursor.size(), 326u);
  EXPECT_EQ(iconResourceSize(icon.data(), kIconFileType), 766u);
  EXPECT_EQ(iconResourceSize(cursor.data(), kCursorFileType), 326u);
  // The requested type has to match the type stored in the data, and a mismatch gives a size of 0.
  EXPECT_EQ(iconResourceSize(icon.data(), kCursorFileType), 0u);

  DecodedIcon d;
  std::string why;
  ASSERT_TRUE(decodeIconImage(icon.data(), icon.size(), kIconFileType, &d, &why)) << why;
  EXPECT_EQ(d.width, 32);
  EXPECT_EQ(d.height, 32);
  // shown follows the mask bit, while at still returns the palette colour under a hidden pixel.
  struct Px {
    int x, y;
    uint32_t rgb;
    bool shown;
  } iconPixels[] = {{0, 0, paletteRgb(0), false}, {3, 31, paletteRgb(1), false}, {4, 0, paletteRgb(2), true},
                    {31, 0, paletteRgb(15), true}, {17, 20, paletteRgb(8), true}};
  for (const Px& p : iconPixels) {
    EXPECT_EQ(d.at(p.x, p.y), p.rgb) << p.x << "," << p.y;
    EXPECT_EQ(d.shown(p.x, p.y), p.shown) << p.x << "," << p.y;
  }

  ASSERT_TRUE(decodeIconImage(cursor.data(), cursor.size(), kCursorFileType, &d, &why)) << why;
  EXPECT_EQ(d.hotX, 5);
  EXPECT_EQ(d.hotY, 9);
  // The checkerboard of 8-pixel squares, rows stored bottom-up.
  EXPECT_EQ(d.at(0, 0), paletteRgb(0));
  EXPECT_EQ(d.at(8, 0), paletteRgb(1));
  EXPECT_EQ(d.at(0, 31), paletteRgb(1));
  EXPECT_EQ(d.at(8, 31), paletteRgb(0));
}

TEST(IconImage, MalformedImagesAreRefusedAtEveryLength) {
  std::vector<uint8_t> icon = fileImage(kIconFileType);
  DecodedIcon d;
  std::string why;
  for (size_t n = 0; n < icon.size(); ++n) {
    std::vector<uint8_t> cut(icon.begin(), icon.begin() + static_cast<long>(n));  // exact size, so ASan sees overruns
    EXPECT_FALSE(decodeIconImage(cut.data(), cut.size(), kIconFileType, &d, &why)) << n;
  }
  // Offsets follow the icon file layout. A 6-byte header holds the type at byte 2 and the count at
  // byte 4, and a 16-byte directory entry follows whose image offset ends at byte 21. The bitmap
  // header therefore starts at 22, and its height at +8 counts colour and mask rows together, so
  // an odd value is invalid.
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"wrong type", 2, 2},
      {"no images", 4, 0},
      {"image offset beyond the data", 21, 0x40},
      {"unsupported bit count", 22 + 14, 24},
      {"compressed", 22 + 16, 1},
      {"odd double height", 22 + 8, 63},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = icon;
    bad[c.at] = c.value;
    EXPECT_FALSE(decodeIconImage(bad.data(), bad.size(), kIconFileType, &d, &why)) << c.name;
  }
}

// Both depths encode the same picture, so one expected colour per pixel checks palette lookup and
// direct RGB alike.
TEST(BitmapResource, DecodesPaletteAndTrueColourBitmaps) {
  for (int bpp : {8, 24}) {
    std::vector<uint8_t> b = bitmapResource(10, 6, bpp);  // rows padded: 12 or 32 bytes
    // The size taken from the header alone must cover the whole buffer the fixture built, padded
    // rows included.
    ASSERT_EQ(bitmapResourceSize(b.data()), b.size()) << bpp;
    DecodedIcon d;
    std::string why;
    ASSERT_TRUE(decodeBitmapResource(b.data(), b.size(), &d, &why)) << bpp << ": " << why;
    ASSERT_EQ(d.width, 10);
    ASSERT_EQ(d.height, 6);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(d.at(x, y), quarterRgb(x, y, 10, 6)) << bpp << " at " << x << "," << y;
        EXPECT_TRUE(d.shown(x, y));
      }
  }
}

TEST(BitmapResource, MalformedBitmapsAreRefused) {
  const std::vector<uint8_t> good = bitmapResource(10, 6, 8);
  DecodedIcon d;
  std::string why;
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));  // exact size, so ASan sees overruns
    EXPECT_FALSE(decodeBitmapResource(cut.data(), cut.size(), &d, &why)) << n;
  }
  // Offsets lie within the bitmap header: 0 is its size field, 4 and 5 are the low bytes of the
  // width, 14 is the bit count and 16 is the compression.
  struct Case {
    const char* name;
    size_t at;
    uint8_t value;
  } cases[] = {
      {"another header size", 0, 124}, {"no width", 4, 0},         {"too wide", 5, 0x20},
      {"unsupported bit count", 14, 16}, {"compressed", 16, 1},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    bad[c.at] = c.value;
    EXPECT_FALSE(decodeBitmapResource(bad.data(), bad.size(), &d, &why)) << c.name;
    // Compression is the one corrupted field that bitmapResourceSize does not check, so only that
    // case still reports a size.
    if (c.at != 16) {
      EXPECT_EQ(bitmapResourceSize(bad.data()), 0u) << c.name;
    }
  }
}
