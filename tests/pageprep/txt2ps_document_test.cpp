/*
 * Checks the txt2ps document writer byte by byte: the prolog, the change to a new page, the
 * trailer, the body lines and the usage text. written runs a callback on an OutSink over a fresh
 * file and returns what the file holds. bodyOf feeds text through a PieceReader into printBody
 * with a given context. The cases rely on that context's pageCounter and on the page setup it
 * chooses, so each check starts from a new Txt2psContext.
 */
#include "pageprep/txt2ps_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// Whatever `fn` writes to its sink, as text.
std::string written(const std::function<void(OutSink&)>& fn) {
  TestDir dir;
  std::string path = dir.file("out");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  {
    OutSink out(fd);
    fn(out);
  }
  ::close(fd);
  return readWholeFile(path);
}

std::string bodyOf(Txt2psContext& ctx, const std::string& text) {
  TestDir dir;
  std::string path = dir.write("in", text);
  int fd = ::open(path.c_str(), O_RDONLY);
  PieceReader in(fd);
  std::string out = written([&](OutSink& o) { EXPECT_TRUE(printBody(ctx, in, o)); });
  ::close(fd);
  return out;
}

const char kExpectedPrologHead[] = R"(%!PS-Adobe-3.0
%%Creator: Pelmar Fax
%%Title: Pelmar Fax Document
%%CreationDate: Thu Nov  4 17:05:27 1993
%%For: fax
%%Pages: 1
%%DocumentNeededResources: font Courier
)";

const char kExpectedPrologRest[] = R"(%%EndComments
%%BeginProlog
/L { lineto } bind def
/R { rlineto } bind def
/M { moveto } bind def
/GS { gsave } bind def
/GR { grestore } bind def
/GRAY { setgray } bind def
/AXscale { 72 300 div } bind def
/DOSETUP {
    AXscale dup scale
    1 setlinecap
    1 setlinewidth
    0 setlinejoin
    [] 0 setdash
} bind def
/DOLANDSCAPE {
    90 rotate
    0 -2550 translate
} bind def
/AXredict 14 dict def
/X {
    AXredict begin
    exch /str exch def
    str stringwidth pop sub
    str length div 0 str ashow
    end
} bind def
/FINDFONT {
    1 dict begin
    /fkey exch def
    FontDirectory fkey known
    { fkey findfont }
    { /Courier findfont }
    ifelse
    end
} bind def
/POINTSCALEFONT { AXscale div scalefont } bind def
/DOTSCALEFONT { scalefont } bind def
/SETFONT { setfont } bind def
/DEFINEFONTS {
    /AXFont68 /Courier FINDFONT 12 POINTSCALEFONT def
} def
%%EndProlog
%%BeginSetup
%%IncludeResource: font Courier
DEFINEFONTS
%%EndSetup
%%Page: 1 1
%%BeginPageSetup
save /AXPageSave exch def
DOSETUP
%%EndPageSetup
150 2961 M
GS
newpath
0 5100 M
3300 2550 L 3300 0 L 0 0 L
clip
150 2961 M
AXFont68 SETFONT
0 GRAY
)";

TEST(Txt2psDocument, PrologIsByteExact) {
  Txt2psContext ctx;
  std::string prolog = written([&](OutSink& o) { printProlog(ctx, o); });
  std::string head = kExpectedPrologHead;
  // A compare result of 0 over head.size() characters means the prolog starts with exactly this
  // head.
  ASSERT_EQ(prolog.compare(0, head.size(), head), 0) << prolog;
  // then one "%%" comment line with the maker's copyright notice
  std::size_t copyrightEnd = prolog.find('\n', head.size());
  ASSERT_NE(copyrightEnd, std::string::npos);
  std::string copyright = prolog.substr(head.size(), copyrightEnd - head.size());
  EXPECT_EQ(copyright.rfind("%%", 0), 0u);
  EXPECT_NE(copyright.find("Dravimont Systems Inc."), std::string::npos);
  EXPECT_EQ(prolog.substr(copyrightEnd + 1), kExpectedPrologRest);
}

// Landscape adds DOLANDSCAPE after DOSETUP and traces the clip rectangle the other way round. The
// font size goes straight into the POINTSCALEFONT line.
TEST(Txt2psDocument, LandscapePrologAndFontSize) {
  Txt2psContext ctx;
  setOrientation(ctx.settings, true);
  setFontSize(ctx.settings, 10);
  std::string prolog = written([&](OutSink& o) { printProlog(ctx, o); });
  EXPECT_NE(prolog.find("/AXFont68 /Courier FINDFONT 10 POINTSCALEFONT def\n"), std::string::npos);
  EXPECT_NE(prolog.find("DOSETUP\nDOLANDSCAPE\n%%EndPageSetup\n150 2961 M\n"), std::string::npos);
  // the clip covers the whole landscape page
  EXPECT_NE(prolog.find("newpath\n0 0 M\n3300 0 L 3300 2550 L 0 2550 L\nclip\n"), std::string::npos) << prolog;
}

TEST(Txt2psDocument, NewPageAndTrailerAreByteExact) {
  Txt2psContext ctx;
  // newPage moves pageCounter from 1 to 2. It closes the old page, sets up the next one and
  // reselects the font, but unlike the prolog it does not repeat "0 GRAY".
  std::string page = written([&](OutSink& o) { newPage(ctx, o); });
  EXPECT_EQ(ctx.pageCounter, 2);
  EXPECT_EQ(page,
            "%%PageTrailer\nAXPageSave restore\nshowpage\n%%Page: 2 2\n%%BeginPageSetup\n"
            "save /AXPageSave exch def\nDOSETUP\n%%EndPageSetup\n150 2968 M\nGS\nnewpath\n0 5100 M\n"
            "3300 2550 L 3300 0 L 0 0 L\nclip\n150 2968 M\nAXFont68 SETFONT\n");
  EXPECT_EQ(written([](OutSink& o) { printTrailer(o); }),
            "GR\n%%PageTrailer\nAXPageSave restore\nshowpage\n%%Trailer\n%%EOF\n");
}

// Each line is a moveto at x 90 and a string shown by X across its character count times 30 dots;
// for example, 9 characters give 270. Lines step down by 50 dots from 3100, and an empty line
// moves the position without drawing.
TEST(Txt2psDocument, BodyLines) {
  struct Case {
    std::string what, text, expected;
  } cases[] = {
      {"two lines", "ab\ncd\n", "90 3100 M\n(ab) 60 X\n90 3050 M\n(cd) 60 X\n"},
      {"no final line feed", "ab", "90 3100 M\n(ab) 60 X\n"},
      {"empty lines only advance", "\n\nab\n", "90 3000 M\n(ab) 60 X\n"},
      {"tab and parentheses", "a\tb\n(x)\n", "90 3100 M\n(a       b) 270 X\n90 3050 M\n(\\(x\\)) 90 X\n"},
      // a piece of 253 characters, then the rest of the line as the next line
      {"long line in pieces", std::string(253, 'a') + "bb\n",
       "90 3100 M\n(" + std::string(253, 'a') + ") 7590 X\n90 3050 M\n(bb) 60 X\n"},
  };
  for (const auto& c : cases) {
    Txt2psContext ctx;
    EXPECT_EQ(bodyOf(ctx, c.text), c.expected) << c.what;
    // None of these texts fills a page, so no page change may take place.
    EXPECT_EQ(ctx.pageCounter, 1) << c.what;
  }
}

TEST(Txt2psDocument, PageBreaks) {
  Txt2psContext ctx;
  std::string text;
  for (int i = 1; i <= 61; ++i) text += "line" + std::to_string(i) + "\n";
  std::string body = bodyOf(ctx, text);
  EXPECT_EQ(ctx.pageCounter, 2);
  // line 60 ends page 1 at counter 60; line 61 opens page 2 at counter 0
  EXPECT_NE(body.find("90 150 M\n(line60) 180 X\n%%PageTrailer\n"), std::string::npos);
  EXPECT_NE(body.find("AXFont68 SETFONT\n90 3150 M\n(line61) 180 X\n"), std::string::npos);

  Txt2psContext ff;
  // The form feed stays inside the drawn string "(b\fc)" (3 characters, hence 90) and starts page
  // 2. That line is drawn at the top position, and "d" follows 50 dots lower.
  body = bodyOf(ff, "a\nb\fc\nd\n");
  EXPECT_EQ(ff.pageCounter, 2);
  EXPECT_NE(body.find("AXFont68 SETFONT\n90 3150 M\n(b\fc) 90 X\n90 3100 M\n(d) 30 X\n"), std::string::npos) << body;
}

TEST(Txt2psDocument, UsageText) {
  std::string usage = written([](OutSink& o) { txt2psUsage(o); });
  EXPECT_EQ(usage.rfind(
                "\nUSAGE: txt2ps [opts] ascii_pathname\n\nwhere opts can be:\n"
                "\t-ol   l=Landscape orientation (default Portrait)\n\t-tn   n=tabstops (default 8)\n"
                "\t-lnn  nn=page_len (default 55)\n\t-pnn  nn=pitch (default 12)\n"
                "\t-inn  nn=lines per inch (default 6)\n\t-snn  nn=font_size  >=4 and <= 24 (default 12)\n"
                "\t-fnn  f=font - not yet implemented (default Courier)\n"
                "\t-w[nn]Wrap lines longer than nn (default 80/Truncate)\n"
                "\tAll values are computed from the FontSize value (-s) which\n"
                "\tdefaults to 12.  If orientation (-ol) is specified then the\n"
                "\tpage height and width are adjusted appropriately.  Output is\n"
                "\talways to the 'stdout'.\n",
                0),
            0u);
  EXPECT_NE(usage.find("Dravimont Systems Inc."), std::string::npos);
}

}  // namespace
