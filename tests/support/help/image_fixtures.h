#pragma once

// Builders of image files for the decoder tests (BMP with any header,
// palette and pixel bytes, in particular RLE4, which no tool writes; GIF
// from hand-packed LZW codes) and helpers around the outside oracles.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "help/image_dib.h"
#include "tests/support/help/vlh_writer.h"
#include "tests/support/run.h"

#include <gtest/gtest.h>

inline void putU16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

/// A BMP file: 14-byte file header (pixel data offset consistent with the
/// palette given), 40-byte info header, `quads` as the colour table
/// (blue, green, red, 0 per entry) and `data` as the pixel bytes.
inline std::string MakeBmp(int width, int height, int bpp, std::uint32_t compression, const std::string& quads,
                           const std::string& data, std::uint32_t colorsUsed = 0, std::uint32_t headerSize = 40) {
  std::string out = "BM";
  const std::uint32_t offset = 54 + static_cast<std::uint32_t>(quads.size());
  putU32(out, offset + static_cast<std::uint32_t>(data.size()));
  putU32(out, 0);
  putU32(out, offset);
  putU32(out, headerSize);
  putU32(out, static_cast<std::uint32_t>(width));
  putU32(out, static_cast<std::uint32_t>(height));
  putU16(out, 1);
  putU16(out, static_cast<unsigned>(bpp));
  putU32(out, compression);
  putU32(out, static_cast<std::uint32_t>(data.size()));
  putU32(out, 0);
  putU32(out, 0);
  putU32(out, colorsUsed);
  putU32(out, 0);
  return out + quads + data;
}

/// `n` palette quads: entry i is (red i*16+1, green 2, blue 3).
inline std::string GreyQuads(int n) {
  std::string q;
  for (int i = 0; i < n; ++i) q += std::string{3, 2, static_cast<char>(i * 16 + 1), 0};
  return q;
}

/// Packs LZW codes, each with its bit width, least significant bit first,
/// into data sub-blocks (after the minimum code size byte) ended by a
/// sub-block of size 0 unless `terminate` is false.
inline std::string PackLzw(int minCodeSize, const std::vector<std::pair<int, int>>& codes, bool terminate = true) {
  std::string bytes;
  std::uint32_t acc = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    acc |= static_cast<std::uint32_t>(code) << bits;
    bits += width;
    while (bits >= 8) {
      bytes.push_back(static_cast<char>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) bytes.push_back(static_cast<char>(acc & 0xFF));
  std::string out(1, static_cast<char>(minCodeSize));
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    std::string piece = bytes.substr(at, 255);
    out.push_back(static_cast<char>(piece.size()));
    out += piece;
  }
  if (terminate) out.push_back('\0');
  return out;
}

/// A GIF89a file with a screen colour table of 2^(tableBits) entries
/// (entry i = (i, 2i, 3i)), `extensions` between the screen descriptor and
/// the image, one image of width x height with `packed` as its descriptor's
/// packed byte, and `data` as its image data.
inline std::string MakeGif(int width, int height, int tableBits, const std::string& data, std::uint8_t packed = 0,
                           const std::string& extensions = {}) {
  std::string out = "GIF89a";
  putU16(out, static_cast<unsigned>(width));
  putU16(out, static_cast<unsigned>(height));
  out.push_back(static_cast<char>(0x80 | (tableBits - 1)));
  out.push_back('\0');
  out.push_back('\0');
  for (int i = 0; i < (1 << tableBits); ++i) {
    out.push_back(static_cast<char>(i));
    out.push_back(static_cast<char>(2 * i));
    out.push_back(static_cast<char>(3 * i));
  }
  out += extensions;
  out.push_back(',');
  putU16(out, 0);
  putU16(out, 0);
  putU16(out, static_cast<unsigned>(width));
  putU16(out, static_cast<unsigned>(height));
  out.push_back(static_cast<char>(packed));
  return out + data;
}

/// The pixels of an image's current entry as palette indices, row by row
/// from the top.
inline std::vector<int> Indices(const ImageBase& image) {
  std::vector<int> v;
  const zDibBitmap* b = image.CurrentEntry();
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) v.push_back(b->GetPixel(x, y));
  return v;
}

/// The pixels as red, green, blue bytes through the palette, like
/// `convert f -depth 8 rgb:-`.
inline std::string Rgb(const ImageBase& image) {
  std::string out;
  const zDibBitmap* b = image.CurrentEntry();
  for (int y = 0; y < b->Height(); ++y)
    for (int x = 0; x < b->Width(); ++x) {
      const RgbColor& c = b->Palette()->ColorAt(b->GetPixel(x, y));
      out += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
    }
  return out;
}

/// A binary PPM of width x height whose pixel (x, y) is `color(x, y)`.
inline std::string MakePpm(int width, int height, const std::function<RgbColor(int, int)>& color) {
  std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      RgbColor c = color(x, y);
      out += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
    }
  return out;
}

/// The pixel bytes of a binary PPM (P6, maxval 255).
inline std::string PpmPixels(const std::string& ppm) {
  // Header: magic, width, height, maxval, each followed by one blank.
  std::size_t at = 0;
  for (int field = 0; field < 4; ++field) {
    at = ppm.find_first_of(" \n\t\r", at);
    if (at == std::string::npos) return {};
    ++at;
  }
  return ppm.substr(at);
}

/// The ImageMagick installed as the system's package (a `convert` earlier
/// on PATH may be something else), on one thread: the machine is shared.
constexpr const char* kConvert = "/usr/bin/convert -limit thread 1";

/// Output of a command line of the test's own making; fails the test when
/// the tool is missing or fails.
inline std::string Oracle(const std::string& cmd) {
  std::string out;
  int status = runCommand(cmd, &out);
  EXPECT_EQ(status, 0) << cmd;
  return out;
}
