#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Icon and cursor resources are Windows icon and cursor file images: a
// directory (type 1 icon, 2 cursor) whose first image is a device-
// independent bitmap of 1, 4 or 8 bits per pixel with a palette, followed
// by its transparency mask. Bitmap resources are such a bitmap alone (of
// 1, 4, 8 or 24 bits per pixel, uncompressed, without a mask). Decoded
// here into plain pixels, without X.

constexpr int kIconFileType = 1;
constexpr int kCursorFileType = 2;

struct DecodedIcon {
  int width = 0;
  int height = 0;
  int hotX = 0;  // cursors only
  int hotY = 0;
  std::vector<uint32_t> rgb;     // 0xRRGGBB, rows top to bottom
  std::vector<uint8_t> opaque;   // 1 where the pixel is shown
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
  bool shown(int x, int y) const { return opaque[static_cast<size_t>(y) * width + x] != 0; }
};

/// The number of bytes the resource at `data` claims for itself (directory
/// plus its first image), or 0 when its directory is not of `type` or
/// claims more than a sane icon needs.
size_t iconResourceSize(const uint8_t* data, int type);

/// Decodes the first image of an icon or cursor file image of `size`
/// bytes. False, with a reason, for anything malformed or unsupported;
/// never reads outside the `size` bytes.
bool decodeIconImage(const uint8_t* data, size_t size, int type, DecodedIcon* out, std::string* why);

/// The number of bytes a bitmap resource at `data` claims (header, palette
/// and pixels), or 0 when its header is not one this layer reads or claims
/// more than a sane bitmap needs (4096 pixels a side).
size_t bitmapResourceSize(const uint8_t* data);

/// Decodes a bitmap resource of `size` bytes; every pixel is shown. False,
/// with a reason, for anything malformed or unsupported; never reads
/// outside the `size` bytes.
bool decodeBitmapResource(const uint8_t* data, size_t size, DecodedIcon* out, std::string* why);
