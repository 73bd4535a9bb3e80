#include "help/dib_render.h"

std::vector<unsigned long> DibPixelValues(const zDibBitmap& bitmap, const PixelOfColor& pixelOf) {
  std::vector<unsigned long> out;
  const ziColorTable* palette = bitmap.Palette();
  if (!bitmap.HasBits() || palette == nullptr) return out;
  struct Slot {
    bool resolved = false;
    unsigned long pixel = 0;
  };
  std::vector<Slot> slots(static_cast<std::size_t>(palette->ColorCount()));
  out.reserve(static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height()));
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      int index = bitmap.GetPixel(x, y);
      if (index >= palette->ColorCount()) index = 0;  // an adopted table shorter than the depth
      Slot& slot = slots[static_cast<std::size_t>(index)];
      if (!slot.resolved) {
        slot.pixel = pixelOf(palette->ColorAt(index));
        slot.resolved = true;
      }
      out.push_back(slot.pixel);
    }
  return out;
}
