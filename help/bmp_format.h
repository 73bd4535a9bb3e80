#pragma once

// The BMP (device-independent bitmap) file format: 1, 4 and 8 bits per
// pixel, raw, RLE4 and RLE8; written uncompressed. The icon directory
// readers and writers stay although the viewer does not call them: they are
// named operations of the BMP handler's module.

#include <cstdint>
#include <memory>

#include "help/image_format.h"

/// The 40-byte info header that follows the 14-byte file header.
struct BmpInfoHeader {
  std::uint32_t size = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t colorsUsed = 0;
  std::uint32_t colorsImportant = 0;
};

/// How a header's pixels are decoded, decided before anything is allocated.
struct BmpPlan {
  enum Coding { kRaw, kRle4, kRle8, kRejected } coding = kRejected;
  std::uint32_t colorEntries = 0;  // colour table entries in the file
  const char* message = nullptr;   // for stderr when rejected, or nullptr
  int messageNumber = 0;           // the bits per pixel in the message
};

/// The decision for an info header whose size field is 40: the depth and
/// compression rules, the colour table length, and the image size limit.
BmpPlan PlanBmp(const BmpInfoHeader& header);

/// Colour table entries are read up to this count; a larger colours-used
/// value is taken as a damaged file.
constexpr std::uint32_t kMaxBmpColorEntries = 65536;

class BmpFormat : public ImageFormat {
 public:
  explicit BmpFormat(ImageFormatRegistry& registry) : ImageFormat(registry) {}

  std::unique_ptr<DibImage> Read(ByteStream& stream) override;
  bool ReadSize(ByteStream& stream, int& width, int& height) override;
  /// Writes the current entry uncompressed; 1 on success, 0 without a
  /// current entry of 1, 4 or 8 bits per pixel.
  int Write(ByteStream& stream, ImageBase& image, int option) override;
  bool CanRead(ByteStream& stream, const char* pattern) override;
  bool CanWrite(const ImageBase& image) const override { return image.IsKind(1); }
  const char* Name() const override { return "Windows 3.x .bmp format"; }
  const char* Filter() const override { return "*.bmp"; }
};

/// Decodes RLE4 or RLE8 data from the stream into `bitmap` as ImageMagick
/// does; stops at the end-of-bitmap code, at the end of the pixels, or when
/// the stream ends.
void DecodeBmpRle(ByteStream& stream, zDibBitmap& bitmap, bool rle4);

/// The records of the icon and cursor directory format (no image path uses
/// them): a 6-byte header {reserved, type, count} and 16-byte entries.
struct IconDirHeader {
  std::uint16_t reserved = 0, type = 0, count = 0;
};
struct IconDirEntry {
  std::uint8_t width = 0, height = 0, colorCount = 0, reserved = 0;
  std::uint16_t planes = 0, bitCount = 0;
  std::uint32_t bytesInResource = 0, imageOffset = 0;
};
/// False when the stream ends early or the type is not `expectedType`.
bool ReadIconDirHeader(ByteStream& stream, IconDirHeader& header, int expectedType);
void WriteIconDirHeader(ByteStream& stream, const IconDirHeader& header);
bool ReadIconDirEntry(ByteStream& stream, IconDirEntry& entry);
void WriteIconDirEntry(ByteStream& stream, const IconDirEntry& entry);
