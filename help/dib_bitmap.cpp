/*
 * Stores palette-indexed pixels in bottom-up rows, each padded to 4 bytes. Each constructor
 * settles the palette first, and Init then sizes and zero-fills the pixel buffer or leaves the
 * bitmap empty. GetPixel and SetPixel turn a top-based y into a stored row and pack 1, 4 or 8 bit
 * values. BuildInfoHeader and the quad helpers turn the bitmap and its palette into BMP bytes.
 */
#include "help/dib_bitmap.h"

#include <cstdio>
#include <new>
#include <string>

#include "help/image_limits.h"
#include "help/image_trace.h"

namespace {

// Only 1, 4 and 8 bits per pixel have a palette: 2^bpp entries for deeper
// formats would be millions of entries that no pixel ever uses.
int paletteSize(int bitsPerPixel) {
  // For example, 4 bits gives 16 entries; 16 or 24 bits give 0, so no palette is made.
  return bitsPerPixel >= 1 && bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
}

// Writes least significant byte first: v = 0x1234 with 2 bytes stores 0x34, then 0x12.
void putLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

zDibBitmap::zDibBitmap(int width, int height, int bitsPerPixel) {
  int n = paletteSize(bitsPerPixel);
  if (n > 0) palette_ = std::make_unique<ziColorTable>(n);
  Init(width, height, bitsPerPixel);
}

zDibBitmap::zDibBitmap(int width, int height, int bitsPerPixel, int /*planes*/, const RgbColor* colors,
                       int colorCount) {
  int n = paletteSize(bitsPerPixel);
  if (n > 0) palette_ = std::make_unique<ziColorTable>(n, colors, colorCount);
  Init(width, height, bitsPerPixel);
}

zDibBitmap::zDibBitmap(int width, int height, int bitsPerPixel, int /*planes*/, std::unique_ptr<ziColorTable> table)
    : palette_(std::move(table)) {
  Init(width, height, bitsPerPixel);
}

void zDibBitmap::Init(int width, int height, int bitsPerPixel) {
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  // Computed in 64 bits before the limit test, so a huge width cannot overflow int. For width 10
  // at 4 bits: (40 + 31) / 32 * 4 = 8 bytes.
  std::int64_t stride = (static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
  if (!ImageSizeAllowed(width, height) || bitsPerPixel < 1 || bitsPerPixel > 32) {
    // Zero sizes make Contains false everywhere and leave bits_ empty, so HasBits is false.
    width_ = height_ = stride_ = 0;  // nothing to address
    return;
  }
  stride_ = static_cast<int>(stride);
  // Zero-filled: pixels that no decoder reaches show as index 0, not as
  // whatever the heap held.
  try {
    bits_.assign(static_cast<std::size_t>(stride * height), 0);
  } catch (const std::bad_alloc&) {
    width_ = height_ = stride_ = 0;
  }
}

int zDibBitmap::GetPixel(int x, int y) const {
  if (!Contains(x, y)) return 0;
  // Stored rows run bottom-up: with height 3, image row y = 0 is stored row 2.
  const std::uint8_t* row = bits_.data() + static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(stride_);
  switch (bitsPerPixel_) {
    case 1:
      // Bit 7 is the leftmost pixel: x = 9 reads byte 1, shifted right by 6.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      // Even x is the high nibble, odd x the low one.
      return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
    case 8:
      return row[x];
    default:
      return 0;
  }
}

void zDibBitmap::SetPixel(int x, int y, int value) {
  if (!Contains(x, y)) return;
  std::uint8_t* row = bits_.data() + static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(stride_);
  switch (bitsPerPixel_) {
    case 1: {
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      // Only the low bit of value counts: it sets or clears the pixel's bit.
      row[x / 8] = static_cast<std::uint8_t>((value & 1) ? (row[x / 8] | bit) : (row[x / 8] & ~bit));
      break;
    }
    case 4:
      if (x % 2 == 0)
        row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & 0x0F) | (value & 0xF) << 4);
      else
        row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & 0xF0) | (value & 0xF));
      break;
    case 8:
      row[x] = static_cast<std::uint8_t>(value);
      break;
    default:
      break;
  }
}

// Goes through SetPixel, so the value is masked to the depth and nothing happens on a bitmap
// without bits.
void zDibBitmap::Fill(int value) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) SetPixel(x, y, value);
}

void zDibBitmap::FreeBits() {
  bits_.clear();
  // shrink_to_fit hands the capacity back; the zeroed sizes make later accesses no-ops.
  bits_.shrink_to_fit();
  width_ = height_ = stride_ = 0;
}

int zDibBitmap::DefaultColorCount(int colorsUsed, int bitsPerPixel) {
  if (colorsUsed != 0) return colorsUsed;
  switch (bitsPerPixel) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

std::vector<std::uint8_t> zDibBitmap::BuildInfoHeader() const {
  // Depths above 8 get 0 colours, so the block is the bare 40-byte header.
  int colors = DefaultColorCount(0, bitsPerPixel_);
  std::vector<std::uint8_t> block(40 + 4 * static_cast<std::size_t>(colors), 0);
  // Stride times height: width 10 at 4 bits with height 3 gives 8 * 3 = 24.
  std::uint32_t imageSize =
      static_cast<std::uint32_t>((static_cast<std::int64_t>(width_) * bitsPerPixel_ + 31) / 32 * 4 * height_);
  // The compression and resolution fields keep the zeros of the fresh block.
  int count = palette_ ? palette_->ColorCount() : 0;
  putLe(block, 0, 40, 4);
  putLe(block, 4, static_cast<std::uint32_t>(width_), 4);
  putLe(block, 8, static_cast<std::uint32_t>(height_), 4);
  putLe(block, 12, 1, 2);
  putLe(block, 14, static_cast<std::uint32_t>(bitsPerPixel_), 2);
  putLe(block, 20, imageSize, 4);
  putLe(block, 32, static_cast<std::uint32_t>(count), 4);
  putLe(block, 36, static_cast<std::uint32_t>(count), 4);
  // Quads are written only when the palette fits the 4 * colors bytes reserved after the header.
  if (palette_ && count <= colors) WritePaletteQuads(block.data() + 40);
  return block;
}

// destination must hold 4 * ColorCount() bytes, filled as blue, green, red, 0.
void zDibBitmap::WritePaletteQuads(std::uint8_t* destination) const {
  if (!palette_) return;
  for (int i = 0; i < palette_->ColorCount(); ++i) {
    const RgbColor& c = palette_->ColorAt(i);
    destination[4 * i] = c.blue;
    destination[4 * i + 1] = c.green;
    destination[4 * i + 2] = c.red;
    destination[4 * i + 3] = 0;
  }
}

// Reads the same blue, green, red order back; source must hold 4 * ColorCount() bytes.
void zDibBitmap::SetPaletteFromQuads(const std::uint8_t* source) {
  if (!palette_) return;
  for (int i = 0; i < palette_->ColorCount(); ++i)
    palette_->SetColorAt(i, RgbColor(source[4 * i + 2], source[4 * i + 1], source[4 * i]));
}

void zDibBitmap::Dump() const {
  if (!ImageTraceOn()) return;
  ImageTrace("zDibBitmap Start");
  if (palette_) palette_->Dump();
  char piece[32];
  // Rows are traced top first, since GetPixel takes y = 0 as the top.
  for (int y = 0; y < height_; ++y) {
    std::snprintf(piece, sizeof piece, "  row %d: ", y);
    std::string line = piece;
    for (int x = 0; x < width_; ++x) {
      std::snprintf(piece, sizeof piece, "%x ", GetPixel(x, y));
      line += piece;
      // The first break comes after x = 50, so the first piece holds 51 values and each later one
      // holds 50.
      if (x != 0 && x % 50 == 0) {
        ImageTrace(line);
        std::snprintf(piece, sizeof piece, "   row %d cont: ", y);
        line = piece;
      }
    }
    ImageTrace(line);
  }
  ImageTrace("zDibBitmap End");
}
