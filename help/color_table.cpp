/*
 * Builds palettes that are seeded with the standard 16 colours or copied from a caller's list. It
 * finds the entry closest to a colour by squared RGB distance, and Dump writes the entries to the
 * image trace.
 */
#include "help/color_table.h"

#include <algorithm>
#include <cstdio>

#include "help/image_trace.h"

namespace {
const std::uint8_t kStandard[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};
}  // namespace

RgbColor StandardColor(int index) {
  // Negative indices give white as well.
  if (index < 0 || index > 15) return RgbColor(255, 255, 255);
  return RgbColor(kStandard[index][0], kStandard[index][1], kStandard[index][2]);
}

// A negative count gives an empty table instead of a huge vector size.
ziColorTable::ziColorTable(int count) : entries_(static_cast<std::size_t>(std::max(count, 0))) {
  if (count > 15)
    for (int i = 0; i < 16; ++i) entries_[static_cast<std::size_t>(i)] = StandardColor(i);
  else if (count == 2)
    entries_[1] = RgbColor(255, 255, 255);
}

ziColorTable::ziColorTable(int count, const RgbColor* colors, int length)
    : entries_(static_cast<std::size_t>(std::max(count, 0))) {
  // Copies only as many entries as both sizes allow; a length of 0 or less copies none and leaves
  // every entry black.
  int n = std::min(count, length);
  for (int i = 0; i < n; ++i) entries_[static_cast<std::size_t>(i)] = colors[i];
}

int ziColorTable::NearestColor(const RgbColor& c) const {
  int best = 195076;  // 3 * 255^2 + 1: above any distance
  int result = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    int dr = c.red - entries_[i].red, dg = c.green - entries_[i].green, db = c.blue - entries_[i].blue;
    int d = dr * dr + dg * dg + db * db;
    // Strict less-than keeps the first of equally near entries. For example, a table of black and
    // white with c = (100, 100, 100) gives distances 30000 and 72075, so the answer is 0.
    if (d < best) {
      best = d;
      result = static_cast<int>(i);
    }
  }
  return result;
}

void ziColorTable::Dump() const {
  if (!ImageTraceOn()) return;
  char line[64];
  std::snprintf(line, sizeof line, "ziColorTable with %d colors", ColorCount());
  ImageTrace(line);
  for (int i = 0; i < ColorCount(); ++i) {
    const RgbColor& e = ColorAt(i);
    std::snprintf(line, sizeof line, "  %d: %d %d %d", i, e.red, e.green, e.blue);
    ImageTrace(line);
  }
}
