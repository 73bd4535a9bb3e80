/*
 * Implements the header accessors over the raw byte array, header reads and writes on a descriptor
 * or stream, and two page-data helpers: a bit-reversal table built on first use and in-place
 * doubling of escape bytes. Multi-byte fields are assembled byte by byte in little-endian order,
 * so the layout does not depend on the host's byte order.
 */
#include "fax_header.h"

#include <cassert>
#include <cstring>

#include "common/full_io.h"

std::uint32_t tFaxHdr::data_len() const {
  // Example: bytes 0x34 0x12 0x00 0x00 at offset 56 give 0x1234.
  return static_cast<std::uint32_t>(raw[kDataLenAt]) | (static_cast<std::uint32_t>(raw[kDataLenAt + 1]) << 8) |
         (static_cast<std::uint32_t>(raw[kDataLenAt + 2]) << 16) |
         (static_cast<std::uint32_t>(raw[kDataLenAt + 3]) << 24);
}

void tFaxHdr::set_data_len(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) raw[kDataLenAt + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void tFaxHdr::set_signature() {
  // Clears all 24 bytes first, so the two bytes after the 22-character text are NULs.
  std::memset(raw.data(), 0, kFaxSignatureField);
  std::memcpy(raw.data(), kFaxSignature, sizeof kFaxSignature - 1);
}

bool tFaxHdr::signatureExact() const {
  // Zero-filled, so its last two bytes are the padding that the stored field must also hold.
  std::uint8_t expected[kFaxSignatureField] = {};
  std::memcpy(expected, kFaxSignature, sizeof kFaxSignature - 1);
  return std::memcmp(raw.data(), expected, kFaxSignatureField) == 0;
}

bool tFaxHdr::signatureText() const {
  // The text and its terminating NUL: the first 23 bytes.
  return std::memcmp(raw.data(), kFaxSignature, sizeof kFaxSignature) == 0;
}

bool readFaxHdr(int fd, tFaxHdr& hdr) { return readFully(fd, hdr.raw.data(), kFaxHdrSize) == kFaxHdrSize; }

bool readFaxHdr(std::FILE* f, tFaxHdr& hdr) {
  return std::fread(hdr.raw.data(), 1, kFaxHdrSize, f) == kFaxHdrSize;
}

bool writeFaxHdrAt(int fd, long long off, const tFaxHdr& hdr) {
  return writeFullyAt(fd, hdr.raw.data(), kFaxHdrSize, static_cast<off_t>(off));
}

namespace {
std::array<std::uint8_t, 256> makeReverseTable() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    std::uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
      if (b & (1 << i)) r |= static_cast<std::uint8_t>(0x80 >> i);
    t[b] = r;
  }
  return t;
}
}  // namespace

const std::array<std::uint8_t, 256>& bitReverseTable() {
  // Built once on the first call; C++11 makes this static's initialisation thread-safe.
  static const std::array<std::uint8_t, 256> table = makeReverseTable();
  return table;
}

std::uint8_t reverseBits(std::uint8_t b) { return bitReverseTable()[b]; }

std::size_t doubleDleInPlace(std::uint8_t* buf, std::size_t len, std::uint8_t dle) {
  std::size_t extra = 0;
  for (std::size_t i = 0; i < len; ++i)
    if (buf[i] == dle) ++extra;
  const std::size_t out = len + extra;
  std::size_t o = out;
  // Filling from the end keeps the write index at or above the read index, so no byte is
  // overwritten before it is read: A 0x10 B (len 3, out 4) becomes A 0x10 0x10 B, with o ending at
  // 0.
  for (std::size_t i = len; i-- > 0;) {
    buf[--o] = buf[i];
    if (buf[i] == dle) buf[--o] = dle;
  }
  assert(o == 0);  // one place more for each escape byte counted
  return out;
}
