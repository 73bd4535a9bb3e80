#include "mh_decoder.h"

#include <cstring>

ssize_t MemorySource::fill(std::uint8_t* buf, std::size_t cap) {
  std::size_t n = len_ - pos_;
  if (n > cap) n = cap;
  std::memcpy(buf, data_ + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

MhDecoder::MhDecoder() : tables_(buildCodeTables()) {}

void MhDecoder::startPage(ByteSource* src, std::uint32_t dataLen) {
  src_ = src;
  limit_ = dataLen;
  bytesRead_ = 0;
  mask_ = 0x100;
  pos_ = end_ = buf_;
}

bool MhDecoder::refill() {
  if (src_ == nullptr) return false;
  std::size_t want = sizeof buf_;
  if (limit_ - bytesRead_ < want) want = limit_ - bytesRead_;
  ssize_t n = src_->fill(buf_, want);
  if (n <= 0) {
    // A short file ends the page as its data_len would have.
    limit_ = bytesRead_;
    return false;
  }
  pos_ = buf_;
  end_ = buf_ + n;
  return true;
}

codeEntry MhDecoder::lookupCode(std::uint8_t kinds) {
  int bit = GetBit();
  if (bit == kEndOfData) return {};
  std::uint32_t value = static_cast<std::uint32_t>(bit);
  int len = 1;
  while (len <= 12) {
    bit = GetBit();
    if (bit == kEndOfData) return {};
    value = value * 2 + static_cast<std::uint32_t>(bit);
    ++len;
    const codeEntry& e = tables_.at(len, value);
    if (e.kinds & kinds) {
      if (kinds & MH_BLACK_TERM) {
        // The two words shared by both colours carry their white run.
        if (len == 7 && value == 4) return {10, MH_BLACK_TERM};
        if (len == 8 && value == 4) return {13, MH_BLACK_TERM};
      }
      return e;
    }
    // Zeros at 12 bits are fill before an EOL: stay at 12 bits. At 13 bits
    // keep reading while the value stays small; it doubles with each bit.
    if (len == 12 && value == 0) len = 11;
    else if (len == 13 && value < 128) len = 12;
  }
  if (skipToEol()) return tables_.at(12, 1);
  return {};
}

bool MhDecoder::skipToEol() {
  unsigned window = 0;
  for (int i = 0; i < 12; ++i) {
    int bit = GetBit();
    if (bit == kEndOfData) return false;
    window = (window << 1) | static_cast<unsigned>(bit);
  }
  while (window != 1) {
    int bit = GetBit();
    if (bit == kEndOfData) return false;
    window = ((window << 1) | static_cast<unsigned>(bit)) & 0xFFF;
  }
  return true;
}

runResult MhDecoder::colourRun(std::uint8_t term, std::uint8_t makeup) {
  codeEntry e = lookupCode(static_cast<std::uint8_t>(term | makeup | MH_EXT_MAKEUP | MH_EOL));
  if (e.kinds == 0) return runResult::endOfPage();
  if (e.kinds == MH_EOL) return runResult::endOfRow();
  std::int32_t kept = 0;
  if (e.kinds & (makeup | MH_EXT_MAKEUP)) {
    kept = e.run;
    e = lookupCode(term);
    if (e.kinds == 0) return runResult::endOfPage();
  }
  if (e.kinds & term) return runResult::run(e.run + kept);
  return runResult::endOfPage();
}
