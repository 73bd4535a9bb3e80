#pragma once

// Sizes of the button bar and its buttons by the screen width.

struct ButtonBarSizes {
  int buttonWidth;
  int buttonHeight;
  // The buttons' "Helv" font as the height of its size pair (negative: the
  // character height in pixels); 0 for the framework's default control font.
  int fontHeight;
  int barHeight;
};

ButtonBarSizes ButtonBarSizesFor(int screenWidth);

// The buttons stand from x = 4 and y = 2 side by side without gaps.
constexpr int kButtonBarLeftMargin = 4;
constexpr int kButtonBarTopMargin = 2;
