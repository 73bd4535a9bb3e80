#include "pcl_raster.h"

#include <cstdio>
#include <cstring>

const char kPclBegin[] = "\33*t300R\33&l1E\33*p0Y\33*p0C\33*r0A";
const char kPclEnd[] = "\33*rB";
const char kPclFormFeed[] = "\f";

void FaxRow::clear() {
  std::memset(bits_, 0, sizeof bits_);
  cursor_ = 0;
}

std::int32_t FaxRow::clamp(std::int32_t n) const {
  if (n < 0) return 0;
  return n > kRowPixels - cursor_ ? kRowPixels - cursor_ : n;
}

void FaxRow::skipWhite(std::int32_t n) { cursor_ += clamp(n); }

void FaxRow::paintBlack(std::int32_t n) {
  n = clamp(n);
  // Bits left in the current byte, whole bytes, then the leading bits of the last.
  while (n > 0 && (cursor_ & 7) != 0) {
    bits_[cursor_ >> 3] |= static_cast<std::uint8_t>(0x80 >> (cursor_ & 7));
    ++cursor_;
    --n;
  }
  while (n >= 8) {
    bits_[cursor_ >> 3] = 0xFF;
    cursor_ += 8;
    n -= 8;
  }
  if (n > 0) {
    bits_[cursor_ >> 3] |= static_cast<std::uint8_t>(0xFF00 >> n);
    cursor_ += n;
  }
}

void PixelPacker::putBit(int pixel) {
  if (pixel) cur_ |= static_cast<std::uint8_t>(1u << (free_ - 1));
  if (--free_ == 0) {
    out_[len_++] = cur_;
    cur_ = pixel ? 0x80 : 0;
    free_ = 7;
  }
}

void PixelPacker::scaleByte(std::uint8_t b) {
  for (int i = 0; i < 8; ++i) {
    int pixel = (b >> (7 - i)) & 1;
    putBit(pixel);
    if (i == 2 || i == 5) putBit(pixel);
  }
}

std::size_t PixelPacker::finish() {
  out_[len_++] = cur_;
  return len_;
}

std::size_t convertRow(const std::uint8_t* row, bool noScale, std::uint8_t* out) {
  std::size_t last = kRowBytes - 1;
  while (last > 0 && row[last] == 0) --last;
  std::size_t n;
  if (noScale) {
    std::memcpy(out, row, last + 1);
    n = last + 1;
  } else {
    PixelPacker packer(out);
    for (std::size_t i = 0; i <= last; ++i) packer.scaleByte(row[i]);
    n = packer.finish();
  }
  out[n++] = 0;
  return n;
}

void PclRowWriter::writeRow(const std::uint8_t* bytes, std::size_t n) {
  char head[32];
  int h = std::snprintf(head, sizeof head, "\33*b%dW", static_cast<int>(n));
  out_.write(head, static_cast<std::size_t>(h));
  out_.write(bytes, n);
}

void PclRowWriter::emitRow(FaxRow& row) {
  if (rowCount_ == 30) {
    // Of every 31 rows 30 are printed: the page keeps its proportions on paper.
    rowCount_ = 0;
    row.clear();
    return;
  }
  ++rowCount_;
  std::size_t n = convertRow(row.bytes(), noScale_, outRow_);
  writeRow(outRow_, n);
  if (standard_) writeRow(outRow_, n);  // standard pages have half the rows of fine
  if (!noScale_) {
    if (alternate_) writeRow(outRow_, n);
    alternate_ = !alternate_;
  }
  row.clear();
}
