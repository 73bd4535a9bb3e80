#pragma once

// A device-independent, palette-based bitmap: the pixel store of decoded
// images. Pixel values are palette indices; rows are stored bottom-up (image
// row y = 0, the top, is the last stored row) and padded to 4 bytes, as in a
// BMP file. The conversion to X pixmaps lives with the window layer.
// Fill, FreeBits and SetPaletteFromQuads stay although the viewer does not
// call them: they are named operations of the bitmap.

#include <cstdint>
#include <memory>
#include <vector>

#include "help/color_table.h"

class zDibBitmap {
 public:
  /// Palette of 2^bitsPerPixel entries by the count rule of ziColorTable.
  zDibBitmap(int width, int height, int bitsPerPixel);
  /// Palette of 2^bitsPerPixel entries, the first from `colors`.
  zDibBitmap(int width, int height, int bitsPerPixel, int planes, const PaletteColor* colors, int colorCount);
  /// Takes `table` as the palette.
  zDibBitmap(int width, int height, int bitsPerPixel, int planes, std::unique_ptr<ziColorTable> table);
  zDibBitmap(const zDibBitmap&) = delete;
  zDibBitmap& operator=(const zDibBitmap&) = delete;

  /// False when the size is outside the image limits (or the memory could
  /// not be had): such a bitmap has no pixels and every access is a no-op.
  bool HasBits() const { return !bits_.empty(); }
  /// The palette, or nullptr for depths above 8 bits per pixel.
  ziColorTable* Palette() { return palette_.get(); }
  const ziColorTable* Palette() const { return palette_.get(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPerPixel() const { return bitsPerPixel_; }
  /// Bytes per stored row: ((width * bitsPerPixel + 31) / 32) * 4.
  int Stride() const { return stride_; }
  const std::vector<std::uint8_t>& Bits() const { return bits_; }

  /// Palette index at (x, y), y = 0 the top row; 0 outside the bitmap and
  /// for depths other than 1, 4 and 8.
  int GetPixel(int x, int y) const;
  /// Stores value & 1, & 0xF or & 0xFF, keeping the other bits of the byte;
  /// nothing outside the bitmap or for other depths.
  void SetPixel(int x, int y, int value);
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  void Fill(int value);
  void FreeBits();

  /// colorsUsed when non-zero, else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
  static int DefaultColorCount(int colorsUsed, int bitsPerPixel);
  /// The 40-byte BMP info header of the bitmap followed by its palette as
  /// blue, green, red, 0 quads (for 1, 4 and 8 bits per pixel).
  std::vector<std::uint8_t> BuildInfoHeader() const;
  void WritePaletteQuads(std::uint8_t* destination) const;
  void SetPaletteFromQuads(const std::uint8_t* source);
  /// Debug trace of the palette and every pixel.
  void Dump() const;

 private:
  void Init(int width, int height, int bitsPerPixel);

  std::unique_ptr<ziColorTable> palette_;
  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> bits_;
};
