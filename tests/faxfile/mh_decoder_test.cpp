#include "faxfile/mh_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/faxfile/fax_builder.h"
#include "tests/support/faxfile/pbm.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

using Runs = std::vector<runResult>;
const runResult kEor = runResult::endOfRow();
const runResult kEop = runResult::endOfPage();
runResult R(int n) { return runResult::run(n); }

// White and black runs alternately, white first after each row, until the
// page ends: the order in which the printer asks.
Runs decodeRuns(const std::string& data, long limit = -1) {
  MhDecoder d;
  MemorySource src(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  d.startPage(&src, static_cast<std::uint32_t>(limit >= 0 ? limit : static_cast<long>(data.size())));
  Runs out;
  bool white = true;
  for (int guard = 0; guard < 1000000; ++guard) {
    runResult r = white ? d.whiteRun() : d.blackRun();
    out.push_back(r);
    if (r.kind == runResult::kEndOfPage) break;
    white = r.kind == runResult::kEndOfRow ? true : !white;
  }
  return out;
}

// Rows as pixel vectors (1 = black), built from the runs by the test itself.
std::vector<std::vector<std::uint8_t>> decodeRows(const std::string& data, int width) {
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<std::uint8_t> row;
  bool white = true;
  for (const runResult& r : decodeRuns(data)) {
    if (r.kind == runResult::kEndOfRow) {
      row.resize(static_cast<std::size_t>(width), 0);
      rows.push_back(row);
      row.clear();
      white = true;
    } else if (r.kind == runResult::kRun) {
      row.insert(row.end(), static_cast<std::size_t>(r.length), white ? 0 : 1);
      white = !white;
    }
  }
  return rows;
}

struct BitCase {
  const char* name;
  std::string data;
  long limit;
  Runs expect;
};

std::string bits(const std::string& s) { return BitWriter().bits(s).bytes(); }
const std::string kEol = "000000000001";

TEST(MhDecoder, HandMadeStreams) {
  const BitCase cases[] = {
      {"fill zeros before an EOL", BitWriter().zeros(37).bits(kEol).bytes(), -1, {kEor, kEop}},
      {"row that begins with black", bits("00110101 10" + kEol), -1, {R(0), R(3), kEor, kEop}},
      {"extended make-up and terminating", bits("000000010010 101010 0000110111" + kEol), -1,
       {R(2000), R(0), kEor, kEop}},
      {"0000100 is white 23, black 10", bits("0000100 0000100" + kEol), -1, {R(23), R(10), kEor, kEop}},
      {"00000100 is white 45, black 13", bits("00000100 00000100" + kEol), -1, {R(45), R(13), kEor, kEop}},
      {"black make-up plus terminating", bits("1000 0000001100101 0000110111" + kEol), -1,
       {R(3), R(1728), kEor, kEop}},
      {"data ends inside a code word", bits("0000000100"), -1, {kEop}},
      {"invalid word mid-row resynchronises at the EOL", bits("1000 0000000001 1111111 1111" + kEol + "1011 11" + kEol),
       -1, {R(3), kEor, R(4), R(2), kEor, kEop}},
      {"make-up followed by EOL ends the page", bits("11011" + kEol + "1011 11" + kEol), -1, {kEop}},
      // 7 bits of row, 5 fill bits, EOL: the EOL's last 1 is the top bit of
      // the last byte, which must still be read.
      {"EOL in the last bit of the last byte", bits("1011 011 00000" + kEol), -1, {R(4), R(4), kEor, kEop}},
      {"data_len limits the page", bits("1011 011 00000" + kEol + "1011 011 00000" + kEol), 3,
       {R(4), R(4), kEor, kEop}},
      {"empty page", "", -1, {kEop}},
  };
  for (const BitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Runs got = decodeRuns(c.data, c.limit);
    ASSERT_EQ(got.size(), c.expect.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.expect[i].kind) << "at " << i;
      EXPECT_EQ(got[i].length, c.expect[i].length) << "at " << i;
    }
  }
}

TEST(MhDecoder, GetBitTakesLeastSignificantBitFirstAndStopsAtLimit) {
  const std::string data = "\x01\x80\xff";
  MhDecoder d;
  MemorySource src(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  d.startPage(&src, 2);
  std::string bitsRead;
  for (int i = 0; i < 17; ++i) {
    int b = d.GetBit();
    bitsRead += b == MhDecoder::kEndOfData ? 'E' : static_cast<char>('0' + b);
  }
  EXPECT_EQ(bitsRead, "1000000000000001E");
  EXPECT_EQ(d.bytesRead(), 2u);
}

// netpbm codes the bitmap; our decoder must give back its rows exactly:
// one blank row for the leading EOL, the rows, six blank rows for the
// closing EOLs.
class NetpbmRoundTrip : public ::testing::Test {
 protected:
  void roundTrip(const Bitmap& bitmap, const std::string& pbmtog3Options) {
    std::string pbm = dir_.file("in.pbm"), g3 = dir_.file("in.g3");
    writePbm(pbm, bitmap);
    ASSERT_EQ(runCommand("pbmtog3 -reversebits " + pbmtog3Options + " " + pbm + " > " + g3), 0);
    auto rows = decodeRows(readWholeFile(g3), bitmap.width);
    ASSERT_EQ(rows.size(), bitmap.rows.size() + 7);
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(bitmap.width), 0);
    EXPECT_EQ(rows.front(), blank);
    for (std::size_t i = 0; i < bitmap.rows.size(); ++i) ASSERT_EQ(rows[i + 1], bitmap.rows[i]) << "row " << i;
    for (std::size_t i = bitmap.rows.size() + 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], blank);
  }

  TestDir dir_;
};

// Row r is r white pixels then black to the end, and the other way round:
// every run length from 0 to 2560 in both colours, so every terminating,
// make-up and extended make-up word is met.
Bitmap everyRunLength(bool blackFirst) {
  Bitmap b;
  b.width = 2560;
  for (int r = 0; r <= 2560; ++r) {
    std::vector<std::uint8_t> row(2560, blackFirst ? 0 : 1);
    for (int x = 0; x < r; ++x) row[static_cast<std::size_t>(x)] = blackFirst ? 1 : 0;
    b.rows.push_back(row);
  }
  return b;
}

TEST_F(NetpbmRoundTrip, EveryWhiteRunLength) { roundTrip(everyRunLength(false), "-nofixedwidth"); }
TEST_F(NetpbmRoundTrip, EveryBlackRunLength) { roundTrip(everyRunLength(true), "-nofixedwidth"); }
TEST_F(NetpbmRoundTrip, EveryRunLengthWithByteAlignedEols) { roundTrip(everyRunLength(true), "-nofixedwidth -align8"); }

TEST_F(NetpbmRoundTrip, NoisePage) {
  Bitmap b;
  b.width = 1728;
  std::mt19937 rng(5);
  for (int y = 0; y < 200; ++y) {
    std::vector<std::uint8_t> row(1728);
    for (auto& p : row) p = static_cast<std::uint8_t>(rng() & 1);
    b.rows.push_back(row);
  }
  roundTrip(b, "");
}

TEST_F(NetpbmRoundTrip, TextPage) {
  std::string pbm = dir_.file("t.pbm"), g3 = dir_.file("t.g3");
  ASSERT_EQ(runCommand(std::string(VL_TEST_SUPPORT_DIR) + "/make_g3_page 'The quick brown fox 0123' " + pbm + " " + g3),
            0);
  Bitmap b = readPbm(pbm);
  ASSERT_EQ(b.width, 1728);
  roundTrip(b, "");
}

// A page from Ghostscript's fax device, least significant bit first. It
// writes an EOL before each row and none after the last, so one byte-aligned
// EOL is added to end that row; the rows must equal Ghostscript's own bitmap
// of the same page.
TEST(MhDecoder, GhostscriptPage) {
  TestDir dir;
  std::string ps = dir.write("p.ps",
                             "%!PS\n/Courier findfont 24 scalefont setfont\n20 100 moveto (Fax page 0123 ABC) show\n"
                             "0 0 moveto 300 150 lineto 10 setlinewidth stroke\nshowpage\n");
  const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -r204x196 -g1728x200 ";
  ASSERT_EQ(runCommand(gs + "-sDEVICE=faxg3 -dFillOrder=2 -sOutputFile=" + dir.file("p.g3") + " " + ps), 0);
  ASSERT_EQ(runCommand(gs + "-sDEVICE=pbmraw -sOutputFile=" + dir.file("p.pbm") + " " + ps), 0);
  Bitmap b = readPbm(dir.file("p.pbm"));
  ASSERT_EQ(b.rows.size(), 200u);
  auto rows = decodeRows(readWholeFile(dir.file("p.g3")) + std::string("\x00\x80", 2), 1728);
  ASSERT_EQ(rows.size(), 201u);
  EXPECT_EQ(rows[0], std::vector<std::uint8_t>(1728, 0));
  int black = 0;
  for (std::size_t i = 0; i < 200; ++i) {
    ASSERT_EQ(rows[i + 1], b.rows[i]) << "row " << i;
    for (std::uint8_t p : b.rows[i]) black += p;
  }
  EXPECT_GT(black, 1000);
}

// The decoding rules followed one bit at a time, straight from the code
// tables: the decoder's table lookahead must answer exactly the same.
class ReferenceDecoder {
 public:
  explicit ReferenceDecoder(const std::string& data) : data_(data) {}
  runResult run(bool white) {
    std::uint8_t term = white ? MH_WHITE_TERM : MH_BLACK_TERM;
    std::uint8_t makeup = white ? MH_WHITE_MAKEUP : MH_BLACK_MAKEUP;
    codeEntry e = lookup(static_cast<std::uint8_t>(term | makeup | MH_EXT_MAKEUP | MH_EOL));
    if (e.kinds == 0) return runResult::endOfPage();
    if (e.kinds == MH_EOL) return runResult::endOfRow();
    int kept = 0;
    if (e.kinds & (makeup | MH_EXT_MAKEUP)) {
      kept = e.run;
      e = lookup(term);
      if (e.kinds == 0) return runResult::endOfPage();
    }
    return (e.kinds & term) ? runResult::run(e.run + kept) : runResult::endOfPage();
  }

 private:
  int bit() {
    if (pos_ >= data_.size() * 8) return 255;
    int b = (static_cast<unsigned char>(data_[pos_ / 8]) >> (pos_ % 8)) & 1;
    ++pos_;
    return b;
  }
  codeEntry lookup(std::uint8_t kinds) {
    const MhCodeTables& t = buildCodeTables();
    int b = bit();
    if (b == 255) return {};
    std::uint32_t value = static_cast<std::uint32_t>(b);
    int len = 1;
    while (len <= 12) {
      if ((b = bit()) == 255) return {};
      value = value * 2 + static_cast<std::uint32_t>(b);
      ++len;
      codeEntry e = t.at(len, value);
      if (e.kinds & kinds) {
        if ((kinds & MH_BLACK_TERM) && value == 4 && len == 7) return {10, MH_BLACK_TERM};
        if ((kinds & MH_BLACK_TERM) && value == 4 && len == 8) return {13, MH_BLACK_TERM};
        return e;
      }
      if (len == 12 && value == 0) len = 11;
      else if (len == 13 && value < 128) len = 12;
    }
    unsigned window = 0;
    for (int i = 0; i < 12; ++i) {
      if ((b = bit()) == 255) return {};
      window = (window << 1) | static_cast<unsigned>(b);
    }
    while (window != 1) {
      if ((b = bit()) == 255) return {};
      window = ((window << 1) | static_cast<unsigned>(b)) & 0xFFF;
    }
    return t.at(12, 1);
  }

  const std::string& data_;
  std::size_t pos_ = 0;
};

TEST(MhDecoder, AgreesWithBitByBitReference) {
  std::mt19937 rng(11);
  for (int i = 0; i < 2000; ++i) {
    // Sparse bits make fill, EOLs, long words and resynchronisation common.
    std::string data(rng() % 600, '\0');
    const unsigned density = i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0x11 : 0x01;
    for (auto& c : data) c = static_cast<char>(rng() & density);
    Runs got = decodeRuns(data);
    ReferenceDecoder ref(data);
    bool white = true;
    for (std::size_t k = 0; k < got.size(); ++k) {
      runResult want = ref.run(white);
      ASSERT_EQ(got[k], want) << "stream " << i << " result " << k;
      white = want.kind == runResult::kEndOfRow ? true : !white;
    }
  }
}

// Random bytes never make the decoder read past its page or loop for ever.
TEST(MhDecoder, RandomDataEnds) {
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string data(rng() % 4096, '\0');
    for (auto& c : data) c = static_cast<char>(rng() & (i % 2 ? 0xFF : 0x11));  // sparse bits reach the long words
    long limit = static_cast<long>(rng() % (data.size() + 1));
    std::string exact = data.substr(0, static_cast<std::size_t>(limit));
    Runs runs = decodeRuns(exact, limit);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back().kind, runResult::kEndOfPage);
    EXPECT_LE(runs.size(), exact.size() * 8 + 1);
  }
}

}  // namespace
