#pragma once

// Where the help frame opens on a screen of W x H pixels: at (W/2,
// H - 15H/16), W/2 - W/20 wide and H - H/4 high, in integer arithmetic.

struct FrameGeometry {
  int x, y, width, height;
};

FrameGeometry HelpFrameGeometry(int screenWidth, int screenHeight);
