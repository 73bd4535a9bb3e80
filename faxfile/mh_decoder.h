#pragma once

// Decoder of one-dimensional Modified Huffman page data: a bit reader over
// one page's data bytes (least significant bit of each byte first) and the
// run decoders that hand out one white or black run at a time. It knows
// nothing of rows or pixels.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "faxfile/mh_codes.h"

/// Where page data bytes come from: the page's data as stored in a fax data
/// file, or memory in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Up to `cap` bytes into `buf`: the count, 0 at the end, -1 on an error.
  virtual ssize_t fill(std::uint8_t* buf, std::size_t cap) = 0;
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t len) : data_(data), len_(len) {}
  ssize_t fill(std::uint8_t* buf, std::size_t cap) override;

 private:
  const std::uint8_t* data_;
  std::size_t len_;
  std::size_t pos_ = 0;
};

struct runResult {
  enum Kind : std::uint8_t { kRun, kEndOfRow, kEndOfPage };
  Kind kind;
  std::int32_t length;  // pixels, for kRun only

  static runResult run(std::int32_t n) { return {kRun, n}; }
  static runResult endOfRow() { return {kEndOfRow, 0}; }
  static runResult endOfPage() { return {kEndOfPage, 0}; }
  bool operator==(const runResult& o) const { return kind == o.kind && length == o.length; }
};

class MhDecoder {
 public:
  static constexpr int kEndOfData = 255;

  /// Builds the code tables (initDecoder); no memory is allocated later.
  MhDecoder();

  /// Starts a page of `dataLen` bytes from `src`, with a fresh bit reader.
  void startPage(ByteSource* src, std::uint32_t dataLen);

  /// The next bit of the page: 0, 1, or kEndOfData at the end of the page's
  /// data or of the file.
  int GetBit() {
    if (mask_ == 0x100) {
      // Only a new byte can run into the page's end: every bit of the last
      // byte is still read.
      if (bytesRead_ >= limit_) return kEndOfData;
      if (pos_ == end_ && !refill()) return kEndOfData;
      byte_ = *pos_++;
      mask_ = 1;
      ++bytesRead_;
    }
    int bit = (byte_ & mask_) ? 1 : 0;
    mask_ <<= 1;
    return bit;
  }

  /// The next code word of one of the requested kinds; an entry without
  /// kinds when none could be read.
  codeEntry lookupCode(std::uint8_t kinds);
  /// Reads up to and including the next end-of-line word; false when the
  /// page's data ends first.
  bool skipToEol();

  runResult whiteRun() { return colourRun(MH_WHITE_TERM, MH_WHITE_MAKEUP); }
  runResult blackRun() { return colourRun(MH_BLACK_TERM, MH_BLACK_MAKEUP); }

  std::uint32_t bytesRead() const { return bytesRead_; }

 private:
  runResult colourRun(std::uint8_t term, std::uint8_t makeup);
  bool refill();

  const MhCodeTables& tables_;
  ByteSource* src_ = nullptr;
  std::uint32_t limit_ = 0;
  std::uint32_t bytesRead_ = 0;
  unsigned mask_ = 0x100;
  std::uint8_t byte_ = 0;
  const std::uint8_t* pos_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint8_t buf_[64 * 1024];
};
