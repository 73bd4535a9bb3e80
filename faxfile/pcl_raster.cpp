#include "pcl_raster.h"

#include <array>
#include <cassert>
#include <cstdio>
#include <cstring>

const char kPclBegin[] = "\33*t300R\33&l1E\33*p0Y\33*p0C\33*r0A";
const char kPclEnd[] = "\33*rB";
const char kPclFormFeed[] = "\f";

void FaxRow::clear() {
  std::memset(bits_, 0, sizeof bits_);
  cursor_ = 0;
}

void FaxRow::paintBlack(std::int32_t n) {
  n = clamp(n);
  if (n == 0) return;
  // The bits left in the first byte, whole bytes, the leading bits of the last.
  int end = cursor_ + n;
  assert(end <= kRowPixels);  // clamp() keeps every run inside the row
  int first = cursor_ >> 3, last = (end - 1) >> 3;
  auto head = static_cast<std::uint8_t>(0xFF >> (cursor_ & 7));
  auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((end - 1) & 7)));
  if (first == last) {
    bits_[first] |= static_cast<std::uint8_t>(head & tail);
  } else {
    bits_[first] |= head;
    std::memset(bits_ + first + 1, 0xFF, static_cast<std::size_t>(last - first - 1));
    bits_[last] |= tail;
  }
  cursor_ = end;
}

namespace {

std::array<std::uint16_t, 256> makeStretchTable() {
  std::array<std::uint16_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    std::uint16_t v = 0;
    for (int i = 0; i < 8; ++i) {
      int pixel = (b >> (7 - i)) & 1;
      v = static_cast<std::uint16_t>((v << 1) | pixel);
      if (i == 2 || i == 5) v = static_cast<std::uint16_t>((v << 1) | pixel);
    }
    t[static_cast<std::size_t>(b)] = v;
  }
  return t;
}

const std::array<std::uint16_t, 256> kStretch = makeStretchTable();

}  // namespace

void PixelPacker::scaleByte(std::uint8_t b) { put(kStretch[b], 10); }

std::size_t PixelPacker::finish() {
  // After a whole byte its last pixel is always pending, so there is
  // always a partly filled byte to add.
  if (pending_ > 0) out_[len_++] = static_cast<std::uint8_t>(acc_ >> 56);
  acc_ = 0;
  pending_ = 0;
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
  assert(n < kOutRowMax);  // a full row scaled is 458 bytes, and the 0 byte fits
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
