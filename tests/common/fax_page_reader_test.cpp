/*
 * Exercises FaxPageReader over files assembled by a fixture program. nextPage yields each page
 * header, and readData then streams that page's bytes until it returns zero or less. Real G3 pages
 * are made and decoded with netpbm tools run through a shell. Truncated, padded and oversized
 * files check where the walk stops.
 */
#include "common/fax_page_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/dle_pairs.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

const std::string kSupport = VL_TEST_SUPPORT_DIR;
const std::string kFixture = VL_FAXFIXTURE;

struct Page {
  tFaxHdr hdr;
  std::string data;
};

// Collects every page of a file, calling readData in 100-byte pieces until it returns zero or
// less. The same Page object is reused: data is cleared for each page, while hdr is overwritten by
// nextPage.
std::vector<Page> walk(const std::string& path) {
  std::vector<Page> pages;
  int fd = ::open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  FaxPageReader reader(fd);
  Page p;
  while (reader.nextPage(p.hdr)) {
    p.data.clear();
    std::uint8_t buf[100];
    ssize_t n;
    while ((n = reader.readData(buf, sizeof buf)) > 0) p.data.append(reinterpret_cast<char*>(buf), n);
    pages.push_back(p);
  }
  ::close(fd);
  return pages;
}

// Pages coded by netpbm, walked by us, decoded by netpbm again.
TEST(FaxPageReader, WalksRealG3Pages) {
  TestDir dir;
  std::vector<std::string> g3;
  for (const char* text : {"Cover", "Page one", "Page two"}) {
    // Picks a file name from the text: "Cover" starts with 'C' and becomes p0, and in "Page one"
    // the character at index 5 is 'o', giving p1, otherwise p2.
    std::string base = dir.file(text[0] == 'C' ? "p0" : text[5] == 'o' ? "p1" : "p2");
    ASSERT_EQ(runCommand(kSupport + "/make_g3_page '" + text + "' " + base + ".pbm " + base + ".g3"), 0);
    g3.push_back(base);
  }
  std::string fax = dir.file("doc.fax");
  ASSERT_EQ(runCommand(kFixture + " " + fax + " -c " + g3[0] + ".g3 " + g3[1] + ".g3 " + g3[2] + ".g3"), 0);

  auto pages = walk(fax);
  ASSERT_EQ(pages.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pages[i].hdr.page_num(), i);
    EXPECT_EQ(pages[i].hdr.num_pages(), 3);
    // data_len must equal the size of the G3 file given for that page, and the bytes read back
    // must decode to the same bitmap.
    EXPECT_EQ(pages[i].hdr.data_len(), readWholeFile(g3[i] + ".g3").size());
    std::string out = dir.file("out.g3");
    std::ofstream(out, std::ios::binary) << pages[i].data;
    // The stored order is LSB-first: g3topbm needs -reversebits.
    EXPECT_EQ(runCommand("g3topbm -reversebits " + out + " | cmp -s - " + g3[i] + ".pbm"), 0) << "page " << i;
  }
}

// Here the G3 data is DLE-doubled before it goes into the fixture. The stored bytes must therefore
// be undoubled before g3topbm, which this time runs without -reversebits.
TEST(FaxPageReader, ReversedQuotedPageDecodesAfterUndoubling) {
  TestDir dir;
  std::string base = dir.file("p");
  ASSERT_EQ(runCommand(kSupport + "/make_g3_page 'DLE test' " + base + ".pbm " + base + ".g3 msb"), 0);
  std::string data = readWholeFile(base + ".g3");
  std::vector<std::uint8_t> buf(data.begin(), data.end());
  // Grow to twice the length first, because doubleDleInPlace expands the data within the same
  // buffer, then shrink to the count it returns.
  buf.resize(data.size() * 2);
  buf.resize(doubleDleInPlace(buf.data(), data.size()));
  std::string quoted(buf.begin(), buf.end());
  dir.write("q.g3", quoted);
  std::string fax = dir.file("doc.fax");
  ASSERT_EQ(runCommand(kFixture + " " + fax + " -r " + dir.file("q.g3")), 0);

  auto pages = walk(fax);
  ASSERT_EQ(pages.size(), 1u);
  // flags must equal FH_REVERSED exactly, with no other bit set.
  EXPECT_EQ(pages[0].hdr.flags(), FH_REVERSED);
  std::vector<std::uint8_t> stored(pages[0].data.begin(), pages[0].data.end());
  bool pending = false;
  // One call over the whole data, so no pair is split and pending is not carried anywhere.
  stored.resize(undoubleDle(stored.data(), stored.size(), pending));
  dir.write("u.g3", std::string(stored.begin(), stored.end()));
  EXPECT_EQ(runCommand("g3topbm " + dir.file("u.g3") + " | cmp -s - " + base + ".pbm"), 0);
}

TEST(FaxPageReader, TruncationTable) {
  TestDir dir;
  std::string a = dir.write("a", std::string(100, 'a'));
  std::string b = dir.write("b", std::string(50, 'b'));
  std::string fax = dir.file("doc.fax");
  ASSERT_EQ(runCommand(kFixture + " " + fax + " " + a + " " + b), 0);
  // Two pages of 100 and 50 bytes. whole is the complete file, and the cases below use cut or
  // padded copies of it.
  std::string whole = readWholeFile(fax);

  // Ends inside page 2's data: page 2 is partial, then the walk stops.
  dir.write("cut", whole.substr(0, whole.size() - 20));
  // Dropping the last 20 bytes leaves 30 of page 2's 50 bytes, and the reader still returns the
  // page with what is there.
  auto pages = walk(dir.file("cut"));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].data.size(), 30u);

  // Stray bytes after the last page (less than a header) are ignored.
  dir.write("tail", whole + std::string(10, 'z'));
  // The 10 trailing bytes are fewer than a 64-byte header, so nextPage fails and the walk ends
  // after two pages.
  pages = walk(dir.file("tail"));
  ASSERT_EQ(pages.size(), 2u);

  // A huge data_len streams to the end of the file without allocating by it.
  tFaxHdr h;
  h.set_signature();
  h.set_num_pages(1);
  // data_len claims 0xFFFFFFFF bytes, but only 1000 follow, and the page ends at end of file with
  // those 1000.
  h.set_data_len(0xFFFFFFFFu);
  dir.write("huge", std::string(reinterpret_cast<const char*>(h.raw.data()), 64) + std::string(1000, 'x'));
  pages = walk(dir.file("huge"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].data.size(), 1000u);
}

}  // namespace
