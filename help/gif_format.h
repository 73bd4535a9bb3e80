#pragma once

// The GIF format (87a and 89a): the first image of a data stream is read
// into an 8-bit DibImage whose palette is the image's colour table. GIF is
// not written.

#include <cstdint>
#include <memory>

#include "help/image_format.h"

class GifFormat : public ImageFormat {
 public:
  explicit GifFormat(ImageFormatRegistry& registry) : ImageFormat(registry) {}

  std::unique_ptr<DibImage> Read(ByteStream& stream) override;
  bool ReadSize(ByteStream& stream, int& width, int& height) override;
  int Write(ByteStream&, ImageBase&, int) override { return 0; }
  bool CanRead(ByteStream& stream, const char* pattern) override;
  bool CanWrite(const ImageBase&) const override { return false; }
  const char* Name() const override { return "GIF format"; }
  const char* Filter() const override { return "*.gif"; }
};

/// True for exactly "GIF87a" and "GIF89a".
bool IsGifSignature(const std::uint8_t* six);

/// Row of the image at which the n-th decoded row goes: the same row for a
/// plain image; by the four passes (every 8th row from 0, every 8th from 4,
/// every 4th from 2, every 2nd from 1) for an interlaced one. -1 past the
/// last row.
int GifRowFor(int decodedRow, int height, bool interlaced);

/// Results of the LZW decoding of one image's data.
enum : int {
  kLzwOk = 0,
  kLzwNoCodeSize = -1,    // the minimum code size byte is missing
  kLzwNoRowBuffer = -10,  // the row is wider than 32767 pixels
  kLzwBadCodeSize = -20,  // minimum code size outside 2 .. 9
  kLzwBadChain = -30,     // a code chain longer than the decode stack
};

/// Decodes the image data (minimum code size byte, then data sub-blocks)
/// from `stream` into `bitmap`, rows of `width` pixels placed by GifRowFor.
/// Data that ends early leaves the rest of the bitmap as it was and still
/// counts as success.
int DecodeGifLzw(ByteStream& stream, zDibBitmap& bitmap, int width, bool interlaced);
