/*
 * Checks how a 32-bit font key maps to font request arguments and back: the low byte is the face
 * index, the next byte is the point size, and bits 16, 17 and 18 are bold, italic and underline.
 */
#include "help/font_key.h"

#include <gtest/gtest.h>

namespace {

TEST(FontKey, KeyToFontArguments) {
  struct Case {
    int32_t key;
    int32_t decipoints, weight, flags;
  };
  const Case cases[] = {
      {0x0C00, 120, 400, 0},
      {0x40C00, 120, 400, 2},   // a link: underlined
      {0x11600, 220, 700, 0},   // a heading
      {0x70C00, 120, 700, 3},   // bold, italic, underlined
      {0x21001, 160, 400, 1},
      {0x11203, 180, 700, 0},
  };
  for (const Case& c : cases) {
    FontRequest r = FontRequestForKey(c.key, "Times New Roman");
    EXPECT_EQ(r.face, "Times New Roman");
    // Decipoints are ten times the key's points; bold gives weight 700; italic sets flag 1 and
    // underline flag 2, so 0x70C00 gives flags 3.
    EXPECT_EQ(r.decipoints, c.decipoints) << std::hex << c.key;
    EXPECT_EQ(r.weight, c.weight) << std::hex << c.key;
    EXPECT_EQ(r.flags, c.flags) << std::hex << c.key;
    EXPECT_EQ(r.pitch, 0);
    EXPECT_EQ(r.family, 2);
  }
}

TEST(FontKey, MakeAndTakeApart) {
  EXPECT_EQ(MakeFontKey(0, 12, false, false, false), 0x0C00);
  EXPECT_EQ(MakeFontKey(0, 12, false, false, true), 0x40C00);
  EXPECT_EQ(MakeFontKey(0, 22, true, false, false), 0x11600);
  EXPECT_EQ(MakeFontKey(3, 18, true, true, true), 0x71203);
  EXPECT_EQ(FontKeyFace(0x71203), 3);
  EXPECT_EQ(FontKeyPoints(0x71203), 18);
}

}  // namespace
