#pragma once

// The part of turning a zDibBitmap into a display image that needs no
// display: the display value of every pixel through a lookup table with one
// slot per palette entry, each slot resolved (the colour allocated) only
// when a pixel first uses that entry, so each colour is looked up at most
// once. Rows are converted one at a time, so that a large image never needs
// a second full-size copy beside the bitmap.

#include <cstdint>
#include <functional>
#include <vector>

#include "help/dib_bitmap.h"

/// The display value of a colour (for X: the colour cache's pixel).
using PixelOfColor = std::function<unsigned long(const PaletteColor&)>;

class DibPixelMapper {
 public:
  DibPixelMapper(const zDibBitmap& bitmap, PixelOfColor pixelOf);

  /// False for a bitmap without pixels or without a palette: nothing to
  /// render.
  bool Ok() const { return ok_; }
  /// The display values of row `y` (0 is the top row), `Width` of them,
  /// into `out`.
  void Row(int y, unsigned long* out);

 private:
  struct Slot {
    bool resolved = false;
    unsigned long pixel = 0;
  };
  const zDibBitmap& bitmap_;
  PixelOfColor pixelOf_;
  std::vector<Slot> slots_;
  bool ok_ = false;
};

/// Rows of a band of an image `height` rows high whose rows take
/// `bytesPerLine` bytes, so that one band holds at most `bandBytes`
/// bytes (at least one row, at most the whole image).
int RowsPerBand(long bytesPerLine, int height, long bandBytes);
