#include <gtest/gtest.h>

#include "winframe/dialog_extra.h"  // after gtest: the X headers' macros clash with its names

TEST(StaticIconResource, NamesAnIconOnlyWithTheIconStyleAndANumber) {
  struct Case {
    const char* text;
    uint32_t style;
    int expected;
  } cases[] = {
      {"#103", 0x50000003, 103},     // the About box's icon
      {"#0", 3, 0},
      {"#103", 0x20001, -1},         // centred text
      {"#103", 0x5000000C, -1},      // left-aligned text
      {"103", 3, -1},                // no "#"
      {"#", 3, -1},
      {"#10a", 3, -1},
      {"# 10", 3, -1},
      {"#-1", 3, -1},
      {"#99999999999", 3, -1},       // beyond an int: no resource
      {nullptr, 3, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(staticIconResource(c.text, c.style), c.expected) << (c.text ? c.text : "(null)") << " " << c.style;
}
