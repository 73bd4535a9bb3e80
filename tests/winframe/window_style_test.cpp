#include "winframe/window_style.h"

#include <gtest/gtest.h>

TEST(MwmHints, FromStyleBits) {
  struct Case {
    uint32_t style;
    long functions;
    long decorations;
  } cases[] = {
      // Title, system menu, sizing border, minimise: everything but maximise.
      {0x00CE0000u, kMwmFuncMove | kMwmFuncClose | kMwmFuncResize | kMwmFuncMinimize,
       kMwmDecorTitle | kMwmDecorBorder | kMwmDecorMenu | kMwmDecorResizeH | kMwmDecorMinimize},
      // The same with a maximise box.
      {0x00CF0000u, kMwmFuncMove | kMwmFuncClose | kMwmFuncResize | kMwmFuncMinimize | kMwmFuncMaximize,
       kMwmDecorTitle | kMwmDecorBorder | kMwmDecorMenu | kMwmDecorResizeH | kMwmDecorMinimize |
           kMwmDecorMaximize},
      // A dialog: caption and system menu, fixed size.
      {0x90C80080u, kMwmFuncMove | kMwmFuncClose, kMwmDecorTitle | kMwmDecorBorder | kMwmDecorMenu},
      // Popup with a dialog frame only: a border, nothing to do with it.
      {0x80400000u, 0, kMwmDecorBorder},
      // A thin border alone: the same.
      {0x00800000u, 0, kMwmDecorBorder},
      // A sizing border alone: resizing with its border, no title or move.
      {0x00040000u, kMwmFuncResize, kMwmDecorResizeH | kMwmDecorBorder},
      // A maximise box alone.
      {0x00010000u, kMwmFuncMaximize, kMwmDecorMaximize},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    MwmHints h = mwmHintsForStyle(c.style);
    EXPECT_EQ(h.flags, kMwmHintsFunctions | kMwmHintsDecorations) << std::hex << c.style;
    EXPECT_EQ(h.functions, c.functions) << std::hex << c.style;
    EXPECT_EQ(h.decorations, c.decorations) << std::hex << c.style;
  }
}
