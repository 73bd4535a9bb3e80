// The converter run as a program, its PostScript judged by Ghostscript.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/iofault/iofault.h"
#include "tests/support/pageprep/ps_oracle.h"

namespace {

using namespace pageprep_test;

class Txt2psProgram : public ::testing::Test {
 protected:
  // Converts `text` with `opts`; the document is kept in out.ps.
  ToolRun convert(const std::string& text, const std::string& opts = "") {
    std::string in = dir.write("in.txt", text);
    ToolRun r = runSplit(dir, program("txt2ps") + " " + opts + " " + shq(in));
    dir.write("out.ps", r.out);
    return r;
  }
  std::string ps() const { return dir.file("out.ps"); }
  void expectRenders() {
    std::string log;
    EXPECT_TRUE(rendersCleanly(dir, ps(), &log)) << log;
  }
  static std::string numberedLines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line" + std::to_string(i) + "\n";
    return s;
  }
  TestDir dir;
};

TEST_F(Txt2psProgram, EmptyFileIsOneEmptyPage) {
  ToolRun r = convert("");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  std::string end = "0 GRAY\nGR\n%%PageTrailer\nAXPageSave restore\nshowpage\n%%Trailer\n%%EOF\n";
  ASSERT_GE(r.out.size(), end.size());
  EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
  expectRenders();
  EXPECT_EQ(pageCount(ps()), 1);
}

TEST_F(Txt2psProgram, TextLandsInCourierWhereItShould) {
  ASSERT_EQ(convert("a\tb\n(x)\n\\z\n").status, 0);
  expectRenders();
  auto pages = extractText(ps());
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].font, "Courier");
  EXPECT_DOUBLE_EQ(pages[0].size, 12.0);
  EXPECT_EQ(pages[0].text(), "a       b\n(x)\n\\z");
  // "a" in column 0, "b" in column 8 at 30 dots (7.2 points) each
  const auto& c = pages[0].chars;
  ASSERT_GE(c.size(), 9u);
  EXPECT_NEAR(c[8].x - c[0].x, 8 * 7.2, 1.0);
  // lines 50 dots (12 points) apart
  EXPECT_NEAR(c[9].y - c[0].y, 12.0, 0.6);
  // left margin 90 dots (21.6 points), first baseline 200 dots from the top
  auto boxes = inkBoxes(ps());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].llx, 21.6, 1.0);
  EXPECT_GT(boxes[0].ury, 744.0);
  EXPECT_LT(boxes[0].ury, 744.0 + 12.0);
  keepPicture(ps(), "txt2ps-portrait");
}

TEST_F(Txt2psProgram, PageBreaks) {
  struct Case {
    std::string what, text, opts;
    int pages;
    std::string lastPageText;
  } cases[] = {
      {"60 lines fill one page", numberedLines(60), "", 1, ""},
      {"the 61st line opens page 2", numberedLines(61), "", 2, "line61"},
      {"a form feed starts a new page", "a\n\fb\nc\n", "", 2, "\fb\nc"},
      {"font size 10 holds 64 lines", numberedLines(65), "-s10", 2, "line65"},
      {"page length option", numberedLines(21), "-l20", 2, "line21"},
      {"landscape holds 45 lines", numberedLines(46), "-ol", 2, "line46"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(convert(c.text, c.opts).status, 0) << c.what;
    expectRenders();
    EXPECT_EQ(pageCount(ps()), c.pages) << c.what;
    auto pages = extractText(ps());
    ASSERT_EQ(static_cast<int>(pages.size()), c.pages) << c.what;
    if (c.pages > 1) {
      EXPECT_EQ(pages.back().text(), c.lastPageText) << c.what;
    }
  }
}

TEST_F(Txt2psProgram, LaterPagesStartOneLineHigher) {
  // line 1 of page 1 sits at counter 1, line 61 on page 2 at counter 0:
  // 3300 - 150 dots, 50 dots (12 points) above the first page's first line
  ASSERT_EQ(convert(numberedLines(61)).status, 0);
  auto boxes = inkBoxes(ps());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NEAR(boxes[1].ury - boxes[0].ury, 12.0, 0.3);
}

TEST_F(Txt2psProgram, PagesCanBePulledOutByTheirComments) {
  ASSERT_EQ(convert(numberedLines(130)).status, 0);
  std::string page2 = dir.file("page2.ps");
  ASSERT_EQ(runCommand("psselect -q -p2 " + shq(ps()) + " " + shq(page2) + " 2>&1"), 0);
  std::string log;
  EXPECT_TRUE(rendersCleanly(dir, page2, &log)) << log;
  auto pages = extractText(page2);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].text().substr(0, 7), "line61\n");
}

TEST_F(Txt2psProgram, WrapPass) {
  std::string words;  // 100 characters, a blank after every nine letters
  for (int i = 0; i < 100; ++i) words.push_back(i % 10 == 9 ? ' ' : 'a' + i / 10);
  struct Case {
    std::string opts, text;
  } cases[] = {
      {"", words},  // no wrap: one line, clipped by nothing
      {"-w", words.substr(0, 69) + "\n" + words.substr(70)},
      {"-w40", words.substr(0, 29) + "\n" + words.substr(30, 29) + "\n" + words.substr(60, 29) + "\n" +
                   words.substr(90)},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(convert(words + "\n", c.opts).status, 0) << c.opts;
    expectRenders();
    auto pages = extractText(ps());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].text(), c.text) << c.opts;
  }
  // the temporary file of the wrap pass does not stay behind
  EXPECT_EQ(runCommand("find /tmp -maxdepth 1 -name 'vl[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]' -newer " + shq(dir.file("in.txt")) + " | grep -q ."), 1);
}

TEST_F(Txt2psProgram, LandscapeLinesUseTheWholePageWidth) {
  // 105 columns are 756 points: wider than a portrait page, within a landscape one
  ASSERT_EQ(convert(std::string(105, 'W') + "\n", "-ol").status, 0);
  expectRenders();
  auto boxes = inkBoxes(ps());
  ASSERT_EQ(boxes.size(), 1u);
  // rotated: the line runs up the portrait page from the left margin
  EXPECT_GT(boxes[0].ury - boxes[0].lly, 105 * 7.2 - 8);
  EXPECT_LT(boxes[0].urx - boxes[0].llx, 20.0);
  keepPicture(ps(), "txt2ps-landscape");
}

TEST_F(Txt2psProgram, Failures) {
  // A file nobody may read; root reads it all the same, so as root the
  // program runs as nobody.
  std::string secret = dir.write("secret.txt", "text\n");
  ::chmod(secret.c_str(), 0);
  ::chmod(dir.path().c_str(), 0755);
  const std::string asNobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  struct Case {
    std::string what, cmd, err;
  } cases[] = {
      {"missing input", program("txt2ps") + " " + shq(dir.file("none")),
       "txt2ps: Can't open " + dir.file("none") + " for input."},
      {"missing input with wrap", program("txt2ps") + " -w " + shq(dir.file("none")),
       "txt2ps: Can't open " + dir.file("none") + " for input."},
      {"no arguments", program("txt2ps"), "\nUSAGE: txt2ps [opts] ascii_pathname\n"},
      {"options only", program("txt2ps") + " -ol -s10", "\nUSAGE: txt2ps [opts] ascii_pathname\n"},
      {"a directory", program("txt2ps") + " " + shq(dir.path()),
       "\ntxt2ps: Can't read " + dir.path() + " (Is a directory)\n"},
      {"a directory with wrap", program("txt2ps") + " -w " + shq(dir.path()),
       "\ntxt2ps: Can't wrap " + dir.path() + " (Is a directory)\n"},
      {"a file that opens but cannot be read", program("txt2ps") + " /proc/self/mem",
       "\ntxt2ps: Can't read /proc/self/mem (Input/output error)\n"},
      {"a file without read permission", asNobody + program("txt2ps") + " " + shq(secret),
       "txt2ps: Can't open " + secret + " for input."},
      {"full output", "( " + program("txt2ps") + " " + shq(dir.write("x", "x\n")) + " >/dev/full )",
       "\ntxt2ps: Can't write the document (No space left on device)\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = runSplit(dir, c.cmd);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;  // not even a prolog
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.what;
  }
}

// A read error after the first block, once the prolog is out: what is
// written may stay (the output is a stream), but the status says failure.
// A read error before any output leaves the output empty, with the wrap
// pass too. A fault past the end shows the shim changes nothing.
TEST_F(Txt2psProgram, ReadErrorsPartWay) {
  const std::string text = numberedLines(12000);  // well over one 64 KiB block
  const std::string in = dir.write("in.txt", text);
  const long long size = static_cast<long long>(text.size());
  const std::string readFailed = "\ntxt2ps: Can't read " + in + " (Input/output error)\n";
  struct Case {
    std::string what, opts;
    long long failAt;
    int status;
    std::string err;
    bool output;
  } cases[] = {
      {"at the start", "", 0, 1, readFailed, false},
      {"after the first block", "", 70000, 1, readFailed, true},
      {"in the last line", "", size - 3, 1, readFailed, true},
      {"wrap pass, after the first block", "-w", 70000, 1,
       "\ntxt2ps: Can't wrap " + in + " (Input/output error)\n", false},
      {"past the end", "", size + 1, 0, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = runSplit(dir, ioFaultEnv(shq(in), "read", c.failAt) + program("txt2ps") + " " + c.opts + " " + shq(in));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (!c.output) {
      EXPECT_EQ(r.out, "");
      continue;
    }
    EXPECT_EQ(r.out.rfind("%!PS-Adobe-3.0\n", 0), 0u);
    // The page lines drawn are those of the text read before the fault.
    bool hasLastLine = r.out.find("(line12000) ") != std::string::npos;
    EXPECT_EQ(hasLastLine, c.status == 0);
  }
}

// The road of a text page: txt2ps, then Ghostscript's fax device standing
// in for the outside converter, then a fax data file whose page count the
// cover page filler reads back.
TEST_F(Txt2psProgram, PagesSurviveTheFaxConversion) {
  ASSERT_EQ(convert(numberedLines(130)).status, 0);
  std::string g3 = dir.file("page%d.g3");
  ASSERT_EQ(runCommand(std::string(kGs) + "-sDEVICE=faxg3 -dFillOrder=2 -r204x196 -g1728x2156 -o " + shq(g3) + " " +
                       shq(ps()) + " 2>&1"),
            0);
  std::string fax = dir.file("fax");
  ASSERT_EQ(runCommand(std::string(VL_FAXFIXTURE) + " " + shq(fax) + " -f " + shq(dir.file("page1.g3")) + " " +
                       shq(dir.file("page2.g3")) + " " + shq(dir.file("page3.g3"))),
            0);
  std::string count;
  ASSERT_EQ(runCommand(program("coverfill") + " " + shq(fax) + " -count", &count), 0);
  EXPECT_EQ(count, "3");
  // the fax page holds the same pixels as the page rendered directly
  std::string decoded, direct;
  runCommand("g3topbm -reversebits " + shq(dir.file("page1.g3")) + " 2>/dev/null | pnmcrop -white -verbose 2>&1 >/dev/null", &decoded);
  runCommand(std::string(kGs) + "-sDEVICE=pbmraw -r204x196 -g1728x2156 -dFirstPage=1 -dLastPage=1 -o - " + shq(ps()) +
                 " | pnmcrop -white -verbose 2>&1 >/dev/null",
             &direct);
  EXPECT_NE(decoded, "");
  EXPECT_EQ(decoded, direct);
}

// /etc/Vostrel decides where the configuration is; the sandbox gives the
// program its own /etc/Vostrel and /tmp. A build directory under /tmp is
// hidden in there, so the program runs from a copy in the sandbox's root.
class Txt2psSandbox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(runCommand("mkdir -p " + shq(dir.file("root/home")) + " && cp " + shq(program("txt2ps")) + " " +
                         shq(dir.file("root/txt2ps"))),
              0);
  }
  ToolRun convertIn(const std::string& sandboxOpts, const std::string& opts) {
    dir.write("root/in.txt", [] {
      std::string s;
      for (int i = 1; i <= 25; ++i) s += "line" + std::to_string(i) + "\n";
      return s;
    }());
    return runSplit(dir, "bash " + shq(std::string(VL_TEST_SUPPORT_DIR) + "/sandbox") + " --root " +
                             shq(dir.file("root")) + " " + sandboxOpts + " -- /srv/vl/txt2ps " + opts +
                             " /srv/vl/in.txt");
  }
  int pagesOf(const ToolRun& r) { return pageCount(dir.write("out.ps", r.out)); }
  TestDir dir;
};

TEST_F(Txt2psSandbox, ConfigurationUnderTheProductHome) {
  dir.write("root/home/config", "# page length\nAscPgLen 20\nAscWrap 1\n");
  ToolRun r = convertIn("", "");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pagesOf(r), 2);
  // options override the keys
  r = convertIn("", "-l30");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pagesOf(r), 1);
  // the wrap pass left nothing in the sandbox's /tmp
  std::string left;
  runCommand("ls -A " + shq(dir.file("root/tmp")), &left);
  EXPECT_EQ(left, "");
}

TEST_F(Txt2psSandbox, NoProductHomeMeansDefaults) {
  dir.write("root/home/config", "AscPgLen 20\n");
  struct Case {
    std::string what, sandboxOpts;
  } cases[] = {
      {"no /etc/Vostrel", "--no-vostrel"},
      {"a home without a config", "--vostrel /srv/vl/elsewhere"},
      {"an empty /etc/Vostrel", "--vostrel ''"},
  };
  for (const auto& c : cases) {
    ToolRun r = convertIn(c.sandboxOpts, "");
    ASSERT_EQ(r.status, 0) << c.what << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(pagesOf(r), 1) << c.what;
  }
}

}  // namespace
