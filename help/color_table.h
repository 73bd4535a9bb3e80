#pragma once

// Palettes of decoded images. NearestColor stays although the viewer does
// not call it: it is one of the palette's named operations.

#include <cstdint>
#include <vector>

/// An RGB colour value: red, green, blue, a flag byte (always 0 here) and
/// three further words that are copied with the colour and never read.
struct PaletteColor {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flag = 0;
  std::uint32_t extra[3] = {0, 0, 0};

  PaletteColor() = default;
  PaletteColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) : red(r), green(g), blue(b) {}
  bool operator==(const PaletteColor& o) const {
    return red == o.red && green == o.green && blue == o.blue && flag == o.flag && extra[0] == o.extra[0] &&
           extra[1] == o.extra[1] && extra[2] == o.extra[2];
  }
  bool operator!=(const PaletteColor& o) const { return !(*this == o); }
};

/// The standard 16-colour palette; any index above 15 gives white.
PaletteColor StandardColor(int index);

class ziColorTable {
 public:
  /// All black; with more than 15 entries the first 16 are the standard
  /// palette; with exactly 2, black and white.
  explicit ziColorTable(int count);
  /// Entries 0 .. min(count, length) - 1 from `colors`, the rest black.
  ziColorTable(int count, const PaletteColor* colors, int length);

  int ColorCount() const { return static_cast<int>(entries_.size()); }
  /// Indices are not range-tested; callers pass 0 .. count - 1.
  const PaletteColor& ColorAt(int i) const { return entries_[static_cast<std::size_t>(i)]; }
  void SetColorAt(int i, const PaletteColor& c) { entries_[static_cast<std::size_t>(i)] = c; }
  /// The index of the entry nearest to `c` in squared RGB distance; the
  /// lowest index on ties; 0 for an empty table.
  int NearestColor(const PaletteColor& c) const;
  /// Debug trace of the table.
  void Dump() const;

  bool operator==(const ziColorTable& o) const { return entries_ == o.entries_; }
  bool operator!=(const ziColorTable& o) const { return !(*this == o); }

 private:
  std::vector<PaletteColor> entries_;
};
