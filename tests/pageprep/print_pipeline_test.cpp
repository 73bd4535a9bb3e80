// The whole page road: text through txt2ps, Ghostscript's fax device codes
// the page, faxfixture files it, pclprint prints it. The printed rows must
// be the rows Ghostscript draws for the same PostScript as a plain bitmap,
// changed only as pclprint is meant to change them (trimmed rows, 300 dpi
// stretching, every 31st row dropped, rows repeated).

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/faxfile/pbm.h"
#include "tests/support/faxfile/pcl_reader.h"
#include "tests/support/faxfile/pcl_reference.h"
#include "tests/support/pageprep/ps_oracle.h"

namespace {

using namespace pageprep_test;

// Fax device output ends without an EOL after the last row (the modem
// sends the closing RTC), so one byte-aligned EOL, least significant bit
// first, is added to end that row as a received page would.
const std::string kClosingEol("\x00\x80", 2);

struct Case {
  const char* options;  // pclprint's
  bool fine;
  bool noScale;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << "pclprint '" << c.options << "', " << (c.fine ? "fine" : "standard");
}

class PrintPipeline : public ::testing::TestWithParam<Case> {};

TEST_P(PrintPipeline, PrintedRowsAreGhostscriptsBitmap) {
  const Case c = GetParam();
  TestDir dir;
  std::string text = dir.write("letter.txt",
                               "To: Ann Lee, fax 555 0142\n"
                               "\n"
                               "The quick brown fox jumps over the lazy dog.\n"
                               "0123456789 ()[]{} gjpqy |||| ####\n");
  ToolRun ps = runSplit(dir, program("txt2ps") + " " + shq(text));
  ASSERT_EQ(ps.status, 0) << ps.err;
  std::string psFile = dir.write("letter.ps", ps.out);

  // A letter-size page at 204 x 196 (fine) or 204 x 98 (standard) dpi.
  const std::string gs = std::string(kGs) + (c.fine ? "-r204x196 -g1728x2156 " : "-r204x98 -g1728x1078 ");
  ASSERT_EQ(runCommand(gs + "-sDEVICE=faxg3 -dFillOrder=2 -sOutputFile=" + shq(dir.file("page.g3")) + " " +
                       shq(psFile)),
            0);
  ASSERT_EQ(runCommand(gs + "-sDEVICE=pbmraw -sOutputFile=" + shq(dir.file("page.pbm")) + " " + shq(psFile)), 0);
  dir.write("page.data", readWholeFile(dir.file("page.g3")) + kClosingEol);
  std::string fax = dir.file("letter.fax");
  ASSERT_EQ(runCommand(std::string(VL_FAXFIXTURE) + " " + shq(fax) + (c.fine ? " -f " : " ") +
                       shq(dir.file("page.data"))),
            0);

  Bitmap bitmap = readPbm(dir.file("page.pbm"));
  ASSERT_EQ(bitmap.width, 1728);
  ASSERT_EQ(bitmap.rows.size(), c.fine ? 2156u : 1078u);
  long black = 0;
  for (const PixelRow& row : bitmap.rows)
    for (std::uint8_t p : row) black += p;
  ASSERT_GT(black, 2000) << "the text did not reach the bitmap";

  ToolRun printed = runSplit(dir, program("pclprint") + " " + c.options + " " + shq(fax));
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err, "");
  PclDocument pcl = readPcl(printed.out);
  ASSERT_TRUE(pcl.ok) << pcl.error;
  ASSERT_EQ(pcl.pages.size(), 1u);

  // The page as received: the EOL in front of the first row reads as one
  // blank row, then the bitmap's rows.
  std::vector<PixelRow> received{PixelRow(1728, 0)};
  received.insert(received.end(), bitmap.rows.begin(), bitmap.rows.end());
  std::vector<std::string> expected = referencePages({received}, c.noScale, !c.fine)[0];
  const std::vector<std::string>& got = pcl.pages[0];
  EXPECT_EQ(got.size(), expected.size());
  std::size_t inked = 0, wrong = 0, firstWrong = 0;
  for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i) {
    if (got[i].size() > 1) ++inked;
    if (got[i] != expected[i] && wrong++ == 0) firstWrong = i;
  }
  EXPECT_EQ(wrong, 0u) << "first differing printed row: " << firstWrong;
  EXPECT_GT(inked, 30u) << "too few printed rows carry ink";
}

INSTANTIATE_TEST_SUITE_P(Modes, PrintPipeline,
                         ::testing::Values(Case{"-n", true, true}, Case{"", true, false}, Case{"", false, false}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.fine ? "Fine" : "Standard") +
                                  (info.param.noScale ? "Unscaled" : "Scaled");
                         });

}  // namespace
