/*
 * Decodes the Modified Huffman code words of one fax page, read bit by bit from a ByteSource whose
 * reads stop at the page's data_len. startPage must come before any decoding: it sets the source
 * and the byte limit and empties the buffer. Code words are found either through 13-bit lookahead
 * tables, built once for each set of wanted kinds, or bit by bit against the code tables.
 * colourRun joins a make-up word and the terminating word after it into one run.
 */
#include "mh_decoder.h"

#include <cassert>
#include <cstring>

#include "common/fax_header.h"

// Copies at most cap of the bytes not yet handed out and moves past them; once the buffer is used
// up it returns 0, which refill takes as the end of the page.
ssize_t MemorySource::fill(std::uint8_t* buf, std::size_t cap) {
  std::size_t n = len_ - pos_;
  if (n > cap) n = cap;
  std::memcpy(buf, data_ + pos_, n);
  pos_ += n;
  return static_cast<ssize_t>(n);
}

namespace {

// The four sets of code kinds that get a fast table: any first word of a white or a black run,
// then the terminating word that must follow a make-up word of each colour.
constexpr std::uint8_t kRequestSets[] = {
    MH_WHITE_TERM | MH_WHITE_MAKEUP | MH_EXT_MAKEUP | MH_EOL,
    MH_BLACK_TERM | MH_BLACK_MAKEUP | MH_EXT_MAKEUP | MH_EOL,
    MH_WHITE_TERM,
    MH_BLACK_TERM,
};
constexpr int kRequestSetCount = sizeof kRequestSets / sizeof kRequestSets[0];

}  // namespace

const MhDecoder::FastTable* MhDecoder::fastFor(std::uint8_t kinds) {
  struct Tables {
    FastTable set[kRequestSetCount];
  };
  // All sets are built together on the first call, and every later call and every decoder reuses
  // them.
  static const Tables* tables = [] {
    static Tables t;
    const MhCodeTables& codes = buildCodeTables();
    for (int s = 0; s < kRequestSetCount; ++s)
      for (std::uint32_t v = 0; v < 8192; ++v) {
        if ((v >> 1) == 0) continue;  // twelve 0 bits: fill before an EOL
        for (int len = MhCodeTables::kMinLen; len <= MhCodeTables::kMaxLen; ++len) {
          // The top len bits of the 13-bit lookahead; lengths are tried shortest first, so for len
          // 4 the value is v >> 9.
          std::uint32_t value = v >> (13 - len);
          codeEntry e = codes.at(len, value);
          if (!(e.kinds & kRequestSets[s])) continue;
          if (kRequestSets[s] & MH_BLACK_TERM) {
            // Same black runs for the shared words as slowLookup gives.
            if (len == 7 && value == 4) e = {10, MH_BLACK_TERM};
            if (len == 8 && value == 4) e = {13, MH_BLACK_TERM};
          }
          // Keeps the word's length with its entry; a lookahead that matches no word keeps the
          // empty entry.
          t.set[s][v] = {static_cast<std::uint8_t>(len), e};
          break;
        }
      }
    return &t;
  }();
  // Only the four sets above have a table; any other set gets nullptr.
  for (int s = 0; s < kRequestSetCount; ++s)
    if (kRequestSets[s] == kinds) return &tables->set[s];
  return nullptr;
}

// The fast tables are taken in the order of kRequestSets.
MhDecoder::MhDecoder()
    : tables_(buildCodeTables()),
      reverse_(bitReverseTable().data()),
      fastWhite_(fastFor(kRequestSets[0])),
      fastBlack_(fastFor(kRequestSets[1])),
      fastWhiteTerm_(fastFor(kRequestSets[2])),
      fastBlackTerm_(fastFor(kRequestSets[3])) {}

// Emptying the buffer keeps bytes of an earlier page out of this one.
void MhDecoder::startPage(ByteSource* src, std::uint32_t dataLen) {
  src_ = src;
  limit_ = dataLen;
  bytesRead_ = 0;
  acc_ = 0;
  avail_ = 0;
  pos_ = end_ = buf_;
}

bool MhDecoder::refill() {
  if (src_ == nullptr) return false;
  assert(bytesRead_ < limit_);  // fill() asks for bytes only before the page's end
  std::size_t want = sizeof buf_;
  // Never asks for more than the page has left, so the next page's header stays in the source;
  // with 100 bytes left and a larger buffer it asks for 100.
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

codeEntry MhDecoder::slowLookup(std::uint8_t kinds) {
  int bit = GetBit();
  if (bit == kEndOfData) return {};
  std::uint32_t value = static_cast<std::uint32_t>(bit);
  int len = 1;
  // The value is built first bit highest, as the tables are indexed, and is looked up at each
  // length from 2 bits on.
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
  // Thirteen bits that match no word: the row is skipped up to the next EOL, and an EOL entry is
  // returned so decoding goes on with the next row.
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
  // Slides a 12-bit window one bit at a time until it holds eleven 0 bits and a 1, the EOL word.
  while (window != 1) {
    int bit = GetBit();
    if (bit == kEndOfData) return false;
    window = ((window << 1) | static_cast<unsigned>(bit)) & 0xFFF;
  }
  return true;
}

runResult MhDecoder::colourRun(std::uint8_t term, std::uint8_t makeup) {
  const bool white = term == MH_WHITE_TERM;
  codeEntry e = lookupIn(white ? fastWhite_ : fastBlack_,
                         static_cast<std::uint8_t>(term | makeup | MH_EXT_MAKEUP | MH_EOL));
  if (e.kinds == 0) return runResult::endOfPage();
  // Only an entry that is an EOL and nothing else ends the row.
  if (e.kinds == MH_EOL) return runResult::endOfRow();
  std::int32_t kept = 0;
  // A make-up word never ends a run: its length is kept and a terminating word of the same colour
  // must follow, so white 64 then white 5 gives a run of 69.
  if (e.kinds & (makeup | MH_EXT_MAKEUP)) {
    kept = e.run;
    e = lookupIn(white ? fastWhiteTerm_ : fastBlackTerm_, term);
    if (e.kinds == 0) return runResult::endOfPage();
  }
  // Only a terminating word of this colour completes the run; any other entry ends the page.
  if (e.kinds & term) return runResult::run(e.run + kept);
  return runResult::endOfPage();
}
