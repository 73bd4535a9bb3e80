/*
 * Checks the 64-byte tFaxHdr byte by byte against a golden buffer built by hand. It covers the
 * little-endian accessors, that each setter writes only its own offsets, the two signature checks,
 * and reading and rewriting a header in place through a file descriptor. It also checks the
 * bit-reversal helper and DLE doubling. Undoing the doubling is run split into two chunks, with a
 * pending flag carried from one call to the next.
 */
#include "common/fax_header.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/dle_pairs.h"
#include "tests/support/test_dir.h"

namespace {

// A header written by hand from the offset table, reserved bytes distinct.
std::array<std::uint8_t, 64> goldenHeader() {
  // Value-initialised, so every byte not assigned below stays zero, including bytes 22 and 23 just
  // after the signature text.
  std::array<std::uint8_t, 64> b{};
  std::memcpy(b.data(), "Dravimont Systems Inc.", 22);
  // Multi-byte fields are little-endian, low byte first, so 0x03,0x00 reads as 3.
  b[24] = 0x03; b[25] = 0x00;  // num_pages 3
  b[26] = 0x02; b[27] = 0x00;  // page_num 2
  b[28] = 0xA1;                // reserved
  b[29] = 0x01;                // fine
  b[30] = 0xA2; b[31] = 0xA3;  // reserved
  b[32] = 0x01; b[33] = 0x00;  // is_binary 1
  // Bytes 34 to 55 get 0xB0 through 0xC5, all distinct. A setter that spills into this reserved
  // span therefore changes a byte that the setter test compares.
  for (int i = 34; i < 56; ++i) b[i] = static_cast<std::uint8_t>(0xB0 + i - 34);
  // Read low byte first, 78 56 34 12 gives 0x12345678.
  b[56] = 0x78; b[57] = 0x56; b[58] = 0x34; b[59] = 0x12;  // data_len
  b[60] = 0x12;                                            // flags
  b[61] = 0xC1; b[62] = 0xC2; b[63] = 0xC3;
  return b;
}

TEST(FaxHeader, GoldenParse) {
  tFaxHdr h;
  h.raw = goldenHeader();
  EXPECT_EQ(h.num_pages(), 3);
  EXPECT_EQ(h.page_num(), 2);
  EXPECT_EQ(h.resolution(), 1);
  EXPECT_EQ(h.is_binary(), 1);
  EXPECT_EQ(h.data_len(), 0x12345678u);
  EXPECT_EQ(h.flags(), 0x12);
  EXPECT_TRUE(h.signatureExact());
  EXPECT_TRUE(h.signatureText());
}

// 0xFFFF in a two-byte field and 0xFF in the one-byte resolution must both come back as -1, so the
// accessors sign-extend rather than zero-extend.
TEST(FaxHeader, NegativeFieldsAreSigned) {
  tFaxHdr h;
  h.raw[24] = 0xFF; h.raw[25] = 0xFF;
  h.raw[29] = 0xFF;
  EXPECT_EQ(h.num_pages(), -1);
  EXPECT_EQ(h.resolution(), -1);
}

// Changing one field must change exactly that field's bytes.
TEST(FaxHeader, EachSetterTouchesOnlyItsBytes) {
  // Each row is one setter call and the byte span [at, at+size) it may change.
  struct Field {
    const char* name;
    void (*set)(tFaxHdr&);
    std::size_t at, size;
  } fields[] = {
      {"num_pages", [](tFaxHdr& h) { h.set_num_pages(-2); }, 24, 2},
      {"page_num", [](tFaxHdr& h) { h.set_page_num(0x0404); }, 26, 2},
      {"resolution", [](tFaxHdr& h) { h.set_resolution(0); }, 29, 1},
      {"is_binary", [](tFaxHdr& h) { h.set_is_binary(0x0202); }, 32, 2},
      {"data_len", [](tFaxHdr& h) { h.set_data_len(0xA9A8A7A6u); }, 56, 4},
      {"flags", [](tFaxHdr& h) { h.set_flags(0x00); }, 60, 1},
  };
  // Every new value differs from the golden byte at each offset of its field. For example,
  // page_num 0x0404 writes 04 04 over 02 00, and num_pages -2 writes FE FF over 03 00, so an
  // in-field byte left untouched would fail the EXPECT_NE.
  for (const Field& f : fields) {
    tFaxHdr h;
    h.raw = goldenHeader();
    f.set(h);
    // A fresh golden copy is the reference, since h.raw was changed in place.
    auto before = goldenHeader();
    for (std::size_t i = 0; i < 64; ++i) {
      bool inField = i >= f.at && i < f.at + f.size;
      if (inField) EXPECT_NE(h.raw[i], before[i]) << f.name << " byte " << i;
      else EXPECT_EQ(h.raw[i], before[i]) << f.name << " byte " << i;
    }
  }
}

TEST(FaxHeader, SignatureChecks) {
  struct Case {
    const char* name;
    void (*edit)(tFaxHdr&);
    bool text, exact;
  } cases[] = {
      {"exact", [](tFaxHdr&) {}, true, true},
      {"byte 23 set", [](tFaxHdr& h) { h.raw[23] = 'x'; }, true, false},
      {"21 characters", [](tFaxHdr& h) { h.raw[21] = 0; }, false, false},
      {"no NUL", [](tFaxHdr& h) { std::memset(h.raw.data() + 22, 'x', 2); }, false, false},
      {"lower case", [](tFaxHdr& h) { h.raw[0] = 'd'; }, false, false},
  };
  // Each case starts from set_signature alone, and the exact case shows it writes the text plus
  // the zero bytes that signatureExact needs. signatureText tolerates a nonzero byte 23, but not a
  // lost terminator at 22, a shortened text or a changed letter.
  for (const Case& c : cases) {
    tFaxHdr h;
    h.set_signature();
    c.edit(h);
    EXPECT_EQ(h.signatureText(), c.text) << c.name;
    EXPECT_EQ(h.signatureExact(), c.exact) << c.name;
  }
}

TEST(FaxHeader, ReadStopsOnPartialHeaderAndWritesInPlace) {
  TestDir dir;
  auto golden = goldenHeader();
  // The file holds a full header, four data bytes, then only the first 40 bytes of a second
  // header.
  std::string path = dir.write("f", std::string(reinterpret_cast<const char*>(golden.data()), 64) + "DATA" +
                                        std::string(reinterpret_cast<const char*>(golden.data()), 40));
  int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  tFaxHdr h;
  // The read advances the descriptor offset by 64, and the lseek then skips the four data bytes,
  // so the next read meets the 40-byte tail.
  ASSERT_TRUE(readFaxHdr(fd, h));
  ::lseek(fd, 4, SEEK_CUR);
  EXPECT_FALSE(readFaxHdr(fd, h));  // only 40 bytes left
  h.raw = golden;
  h.set_flags(h.flags() | FH_PRINTED);
  ASSERT_TRUE(writeFaxHdrAt(fd, 0, h));
  ::close(fd);
  std::ifstream in(path, std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A length still equal to 108 shows writeFaxHdrAt overwrote bytes in place rather than appending
  // or truncating.
  ASSERT_EQ(all.size(), 64u + 4 + 40);
  EXPECT_EQ(static_cast<std::uint8_t>(all[60]), 0x12);  // 0x02 already set: unchanged
}

// Bit 0 becomes bit 7 and so on, so 0x10 (bit 4) maps to 0x08 (bit 3). Applying the reversal twice
// must restore every byte value.
TEST(PageData, ReverseTable) {
  EXPECT_EQ(reverseBits(0x01), 0x80);
  EXPECT_EQ(reverseBits(0x10), 0x08);
  EXPECT_EQ(reverseBits(0xF0), 0x0F);
  for (int b = 0; b < 256; ++b) EXPECT_EQ(reverseBits(reverseBits(static_cast<std::uint8_t>(b))), b);
}

// Each 0x10 byte is written twice, and undoing the doubling must accept a pair split across two
// calls.
TEST(PageData, DleDoublingRoundTrip) {
  struct Case {
    std::vector<std::uint8_t> in, doubled;
  } cases[] = {
      {{}, {}},
      {{0x10}, {0x10, 0x10}},
      {{0x01, 0x10, 0x02, 0x10}, {0x01, 0x10, 0x10, 0x02, 0x10, 0x10}},
      {{0x10, 0x10}, {0x10, 0x10, 0x10, 0x10}},
      {{0x01, 0x02}, {0x01, 0x02}},
  };
  for (const Case& c : cases) {
    // Twice the input size covers the worst case, where every byte is 0x10 and the data doubles in
    // the same buffer.
    std::vector<std::uint8_t> buf(c.in.size() * 2 + 1);
    std::copy(c.in.begin(), c.in.end(), buf.begin());
    std::size_t n = doubleDleInPlace(buf.data(), c.in.size());
    ASSERT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + n), c.doubled);
    // Undo it split at every point, as a chunked reader would.
    for (std::size_t cut = 0; cut <= n; ++cut) {
      std::vector<std::uint8_t> copy(buf.begin(), buf.begin() + n);
      bool pending = false;
      // pending carries state from the first call into the second. A cut between the two bytes of
      // a pair, such as cut 1 of {0x10,0x10}, still yields a single 0x10. Each call compacts its
      // own chunk in place and returns the number of bytes kept.
      std::size_t a = undoubleDle(copy.data(), cut, pending);
      std::size_t b = undoubleDle(copy.data() + cut, n - cut, pending);
      std::vector<std::uint8_t> out(copy.begin(), copy.begin() + a);
      out.insert(out.end(), copy.begin() + cut, copy.begin() + cut + b);
      EXPECT_EQ(out, c.in) << "cut " << cut;
    }
  }
}

}  // namespace
