/*
 * Converts a palette-indexed bitmap to display values one row at a time. Each palette entry's
 * display value is fetched from the callback only once, and later uses of that entry reuse it.
 * RowsPerBand sizes a band of rows to fit a byte budget.
 */
#include "help/dib_render.h"

#include <algorithm>

DibPixelMapper::DibPixelMapper(const zDibBitmap& bitmap, PixelOfColor pixelOf)
    : bitmap_(bitmap), pixelOf_(std::move(pixelOf)) {
  const ziColorTable* palette = bitmap.Palette();
  ok_ = bitmap.HasBits() && palette != nullptr;
  // Slots are parallel to the palette entries and stay unresolved until Row first meets their
  // index.
  if (ok_) slots_.resize(static_cast<std::size_t>(palette->ColorCount()));
}

void DibPixelMapper::Row(int y, unsigned long* out) {
  if (!ok_) return;
  const ziColorTable* palette = bitmap_.Palette();
  for (int x = 0; x < bitmap_.Width(); ++x) {
    int index = bitmap_.GetPixel(x, y);
    if (index >= palette->ColorCount()) index = 0;  // an adopted table shorter than the depth
    Slot& slot = slots_[static_cast<std::size_t>(index)];
    if (!slot.resolved) {
      slot.pixel = pixelOf_(palette->ColorAt(index));
      slot.resolved = true;
    }
    out[x] = slot.pixel;
  }
}

int RowsPerBand(long bytesPerLine, int height, long bandBytes) {
  if (height < 1) return 1;
  // For example, with 1000 bytes per line, a band of 64000 bytes and a height of 50, rows is 64,
  // which is clamped to 50. A bytesPerLine of 0 or less gives the whole image.
  const long rows = bytesPerLine > 0 ? bandBytes / bytesPerLine : height;
  return static_cast<int>(std::clamp<long>(rows, 1, height));
}
