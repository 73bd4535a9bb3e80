/*
 * Computes the frame rectangle; for example, a 1024 x 768 screen gives (512, 48), 461 wide and 576
 * high.
 */
#include "help/help_frame_geometry.h"

FrameGeometry HelpFrameGeometry(int w, int h) {
  return FrameGeometry{w / 2, h - (15 * h) / 16, w / 2 - w / 20, h - h / 4};
}
