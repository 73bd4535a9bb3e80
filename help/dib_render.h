#pragma once

// The part of turning a zDibBitmap into a display image that needs no
// display: every pixel's display value through a lookup table with one slot
// per palette entry, each slot resolved (the colour allocated) only when a
// pixel first uses that entry, so each colour is looked up at most once.

#include <cstdint>
#include <functional>
#include <vector>

#include "help/dib_bitmap.h"

/// The display value of a colour (for X: the colour cache's pixel).
using PixelOfColor = std::function<unsigned long(const RgbColor&)>;

/// Display values of all pixels, row by row from the top; empty for a
/// bitmap without pixels or without a palette.
std::vector<unsigned long> DibPixelValues(const zDibBitmap& bitmap, const PixelOfColor& pixelOf);
