#pragma once

// Turning decoded runs into PCL raster graphics: the 2560-pixel row, the
// 300 dpi scaling (each byte of 8 pixels becomes 10, pixels 2 and 5 drawn
// twice), the dropping of every 31st row and the extra row copies that
// stretch a fax page to the printer's page. PixelPacker::putBit, one of the
// printer side's named operations, stays though scaleByte packs a byte's
// ten pixels at once.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string>

#include "faxfile/out_buffer.h"

inline constexpr int kRowPixels = 2560;
inline constexpr std::size_t kRowBytes = kRowPixels / 8;
inline constexpr std::size_t kOutRowMax = 459;  // a full row scaled, plus two bytes

extern const char kPclBegin[];
extern const char kPclEnd[];
extern const char kPclFormFeed[];

/// One scan line: pixel 0 in the most significant bit of byte 0, set = black.
class FaxRow {
 public:
  FaxRow() { clear(); }
  void clear();
  /// Moves the cursor over `n` white pixels. Runs never reach past the
  /// row's end: the cursor stops at pixel 2560 and the excess is dropped.
  void skipWhite(std::int32_t n) { cursor_ += clamp(n); }
  /// Sets `n` pixels from the cursor on and moves the cursor past them.
  void paintBlack(std::int32_t n);

  const std::uint8_t* bytes() const { return bits_; }
  int cursor() const { return cursor_; }

 private:
  std::int32_t clamp(std::int32_t n) const {
    if (n < 0) return 0;
    return n > kRowPixels - cursor_ ? kRowPixels - cursor_ : n;
  }

  std::uint8_t bits_[kRowBytes];
  int cursor_ = 0;
};

/// Packs output pixels most significant bit first; the pixel that completes
/// a byte is also the first pixel of the next byte. So output byte k holds
/// the 8 pixels from pixel 7k on.
class PixelPacker {
 public:
  explicit PixelPacker(std::uint8_t* out) : out_(out) {}
  void putBit(int pixel) { put(static_cast<std::uint32_t>(pixel & 1), 1); }
  /// Each of the byte's 8 pixels, most significant first, pixels 2 and 5 twice.
  void scaleByte(std::uint8_t b);
  /// Adds the partly filled byte; returns the number of bytes in the output.
  std::size_t finish();

 private:
  void put(std::uint32_t bits, int count) {
    assert(pending_ + count <= 64);  // fewer than 8 pixels wait between calls
    acc_ |= static_cast<std::uint64_t>(bits) << (64 - count - pending_);
    pending_ += count;
    while (pending_ >= 8) {
      out_[len_++] = static_cast<std::uint8_t>(acc_ >> 56);
      acc_ <<= 7;  // the byte's last pixel stays to begin the next byte
      pending_ -= 7;
    }
  }

  std::uint8_t* out_;
  std::size_t len_ = 0;
  std::uint64_t acc_ = 0;  // pixels not yet in a whole byte, from bit 63 down
  int pending_ = 0;
};

/// The bytes of one output row for `row`: bytes 0 up to the last non-zero
/// one, scaled unless `noScale`, then one 0 byte. Returns the length.
std::size_t convertRow(const std::uint8_t* row, bool noScale, std::uint8_t* out);

/// The row emitter: counts rows across pages, drops every 31st and writes
/// each printed row one, two or three times.
class PclRowWriter {
 public:
  PclRowWriter(OutBuffer& out, bool noScale, bool standard) : out_(out), noScale_(noScale), standard_(standard) {}
  void emitRow(FaxRow& row);

 private:
  void writeRow(const std::uint8_t* bytes, std::size_t n);

  OutBuffer& out_;
  bool noScale_;
  bool standard_;
  int rowCount_ = 0;
  bool alternate_ = false;
  std::uint8_t outRow_[kOutRowMax];
};
