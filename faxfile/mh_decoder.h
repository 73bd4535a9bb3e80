#pragma once

// Decoder of one-dimensional Modified Huffman page data: a bit reader over
// one page's data bytes (least significant bit of each byte first) and the
// run decoders that hand out one white or black run at a time. It knows
// nothing of rows or pixels. lookupCode, one of the decoder's named
// operations, stays though the run decoders look their words up directly.

#include <sys/types.h>

#include <cassert>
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
    if (avail_ == 0 && !fill(1)) return kEndOfData;
    assert(avail_ > 0);
    int bit = static_cast<int>(acc_ >> 63);
    acc_ <<= 1;
    --avail_;
    return bit;
  }

  /// The next code word of one of the requested kinds; an entry without
  /// kinds when none could be read.
  codeEntry lookupCode(std::uint8_t kinds) { return lookupIn(fastFor(kinds), kinds); }
  /// Reads up to and including the next end-of-line word; false when the
  /// page's data ends first.
  bool skipToEol();

  runResult whiteRun() { return colourRun(MH_WHITE_TERM, MH_WHITE_MAKEUP); }
  runResult blackRun() { return colourRun(MH_BLACK_TERM, MH_BLACK_MAKEUP); }

  std::uint32_t bytesRead() const { return bytesRead_; }

 private:
  /// What the bit-by-bit search finds for each 13-bit lookahead, for one
  /// set of requested kinds: the word's length and entry, or length 0 where
  /// the search would go past 13 bits or through the fill rules.
  struct FastEntry {
    std::uint8_t len = 0;
    codeEntry entry;
  };
  using FastTable = FastEntry[8192];
  static const FastTable* fastFor(std::uint8_t kinds);

  codeEntry lookupIn(const FastTable* fast, std::uint8_t kinds) {
    // With 13 bits in hand the table gives what the bit-by-bit search would
    // find; near the page's end and in fill the search does the work itself.
    if (fast != nullptr && fill(13)) {
      const FastEntry& f = (*fast)[acc_ >> 51];
      if (f.len != 0) {
        assert(f.len <= avail_);  // a word is at most 13 bits, and 13 are in hand
        acc_ <<= f.len;
        avail_ -= f.len;
        return f.entry;
      }
    }
    return slowLookup(kinds);
  }
  runResult colourRun(std::uint8_t term, std::uint8_t makeup);
  codeEntry slowLookup(std::uint8_t kinds);
  /// Loads whole bytes until `bits` bits are waiting; false when the page's
  /// data ends first (the bits loaded stay available).
  bool fill(int bits) {
    assert(bits <= 57);  // the last byte loaded still fits the 64-bit accumulator
    while (avail_ < bits) {
      // Only a new byte can run into the page's end: every bit of the last
      // byte is still read.
      if (bytesRead_ >= limit_) return false;
      if (pos_ == end_ && !refill()) return false;
      acc_ |= static_cast<std::uint64_t>(reverse_[*pos_++]) << (56 - avail_);
      avail_ += 8;
      ++bytesRead_;
    }
    return true;
  }
  bool refill();

  const MhCodeTables& tables_;
  const std::uint8_t* reverse_;
  const FastTable* fastWhite_;
  const FastTable* fastBlack_;
  const FastTable* fastWhiteTerm_;
  const FastTable* fastBlackTerm_;
  ByteSource* src_ = nullptr;
  std::uint32_t limit_ = 0;
  std::uint32_t bytesRead_ = 0;
  // Bits not yet taken, in reading order from bit 63 down: each data byte
  // enters bit-reversed, since its least significant bit is read first.
  std::uint64_t acc_ = 0;
  int avail_ = 0;
  const std::uint8_t* pos_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  std::uint8_t buf_[64 * 1024];
};
