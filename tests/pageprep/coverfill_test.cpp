#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/iofault/iofault.h"
#include "tests/support/pageprep/ps_oracle.h"

namespace {

using namespace pageprep_test;

const std::string kTemplate = std::string(VL_TEST_SUPPORT_DIR) + "/pageprep/Cover.ps";
const std::string kWpTemplate = std::string(VL_TEST_SUPPORT_DIR) + "/pageprep/CoverWp.ps";
// RECIPIENT and SENDER stand outside strings there, TO_FAX inside one.
const std::string kOutsideTemplate = std::string(VL_TEST_SUPPORT_DIR) + "/pageprep/CoverOutside.ps";

class Coverfill : public ::testing::Test {
 protected:
  // A fax data file of `pages` pages made by the shared fixture builder.
  std::string faxFile(int pages) {
    std::string cmd = std::string(VL_FAXFIXTURE) + " " + shq(dir.file("fax"));
    for (int i = 0; i < pages; ++i) cmd += " " + shq(dir.write("page" + std::to_string(i), "page data"));
    EXPECT_EQ(runCommand(cmd), 0);
    return dir.file("fax");
  }
  // Runs coverfill with exactly the environment given (plus PATH).
  ToolRun coverfill(const std::string& env, const std::string& args) {
    return runSplit(dir, "env -i PATH=/usr/bin:/bin " + env + " " + program("coverfill") + " " + args);
  }
  std::string page(const ToolRun& r) { return dir.write("cover.ps", r.err); }
  TestDir dir;
};

TEST_F(Coverfill, CountsPages) {
  struct Case {
    std::string what, file, out;
  } cases[] = {
      {"three pages", faxFile(3), "3"},
      {"no such file", dir.file("none"), "1"},
      {"shorter than one header", dir.write("short", std::string(10, 'x')), "1"},
  };
  for (const auto& c : cases) {
    ToolRun r = coverfill("", shq(c.file) + " -count");
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST_F(Coverfill, FailuresGoToStandardOutput) {
  struct Case {
    std::string what, env, args, out;
  } cases[] = {
      {"no arguments", "", "", "\nUSAGE: coverfill faxfile [template | -count]\n"},
      {"template missing", "", "fax " + shq(dir.file("none.ps")), "\ncoverfill: Can't open '" + dir.file("none.ps") + "' for input!"},
      {"PFHOME unset", "", "fax", "\ncoverfill: Can't open '$PFHOME/covers/Cover.ps' for input!"},
      {"PFHOME without a cover", "PFHOME=" + shq(dir.path()), "fax",
       "\ncoverfill: Can't open '" + dir.path() + "/covers/Cover.ps' for input!"},
      {"template is a directory", "", "fax " + shq(dir.path()),
       "\ncoverfill: Can't read '" + dir.path() + "' (Is a directory)\n"},
  };
  for (const auto& c : cases) {
    ToolRun r = coverfill(c.env, c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST_F(Coverfill, FillsTheDefaultTemplateUnderPfhome) {
  runCommand("mkdir -p " + shq(dir.file("covers")) + " && cp " + shq(kTemplate) + " " + shq(dir.file("covers/Cover.ps")));
  std::string body = dir.write("body", "first line is never merged\nbody one\n\nbody (three)\n");
  ToolRun r = coverfill("PFHOME=" + shq(dir.path()) + " To='Ann Smith' ToFax=555-0100 FromFax=555-0199 FromVoice=555-0198 "
                            "From='Bob Jones' Date='Dec 17' FAXBODY=" + shq(body),
                        shq(faxFile(3)));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "");
  std::string ps = page(r);
  std::string log;
  ASSERT_TRUE(rendersCleanly(dir, ps, &log)) << log;
  auto pages = extractText(ps);
  ASSERT_EQ(pages.size(), 1u);
  // each value on its own line; TO_FAX wins over DATE on the shared line;
  // PAGES is the count alone since there is a body; the body's second and
  // third lines, then blanks
  std::vector<std::string> lines;
  std::string text = pages[0].text() + "\n";
  for (std::size_t s = 0, e; (e = text.find('\n', s)) != std::string::npos; s = e + 1) {
    std::string l = text.substr(s, e - s);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    while (!l.empty() && l.front() == ' ') l.erase(0, 1);
    lines.push_back(l);
  }
  std::vector<std::string> expected = {"",         "Ann Smith",  "555-0100", "555-0199", "555-0198",
                                       "Bob Jones", "Dec 17",    "3",        "body one", "",
                                       "body (three)", ""};
  EXPECT_EQ(lines, expected) << pages[0].text();
  // the font line made each character 30 dots (7.2 points) wide
  // (txtwrite gives whole points, so measure across the nine letters of a name)
  const auto& chars = pages[0].chars;
  auto first = std::find_if(chars.begin(), chars.end(), [](const DrawnChar& c) { return c.c == "A"; });
  ASSERT_NE(first, chars.end());
  ASSERT_LT(first + 8, chars.end());
  EXPECT_EQ((first + 8)->c, "h");
  EXPECT_NEAR((first + 8)->x - first->x, 8 * 7.2, 1.0);
  keepPicture(ps, "cover");
}

TEST_F(Coverfill, PagesCountsACoverWithoutBody) {
  ToolRun r = coverfill("", shq(faxFile(3)) + " " + shq(kTemplate));
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\n(  4) 90 XS\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n(Undefined) 270 XS\n"), std::string::npos);
  // comment and definition lines are copied even when they hold a field name
  EXPECT_NE(r.err.find("\n% Fields: RECIPIENT is only a word in this comment line.\n"), std::string::npos);
}

// Every value is shown as text, never run. Where a field name stands
// outside a string the line is left as it is: there the value would be
// program text.
TEST_F(Coverfill, HostileValuesRunNoPostScript) {
  const std::string longValue(200, 'L');
  struct Case {
    std::string value, shown;
  } cases[] = {
      {") (INJECTED) print flush (", ") (INJECTED) print flush ("},
      {"(x) run", "(x) run"},
      {"\\) (INJECTED) print (", ") (INJECTED) print ("},
      {"trailing \\", "trailing \\"},
      {"\\", "\\"},
      {"100% (sure", "100% (sure"},
      {"two\n) (INJECTED) print (\nlines", "two"},
      {"x\n%%EOF\nshowpage", "%%EOF"},
      {"erasepage 72 400 moveto /INJECTED 9 string cvs show /\\(.",
       "erasepage 72 400 moveto /INJECTED 9 string cvs show /(."},
      {longValue, longValue.substr(0, 80)},
  };
  for (const std::string& cover : {kTemplate, kOutsideTemplate}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(cover + ": " + c.value);
      ToolRun r = coverfill("To=" + shq(c.value) + " ToFax=" + shq(c.value) + " From=" + shq(c.value),
                            "fax " + shq(cover));
      ASSERT_EQ(r.status, 0);
      std::string ps = page(r);
      std::string log;
      EXPECT_TRUE(rendersCleanly(dir, ps, &log)) << log;
      EXPECT_EQ(log.find("INJECTED"), std::string::npos);
      auto pages = extractText(ps);
      ASSERT_EQ(pages.size(), 1u);
      std::string text = pages[0].text();
      EXPECT_NE(text.find(c.shown), std::string::npos) << text;
      // "INJECTED" is drawn only as a part of a value shown, where "(" or
      // "/" stands in front of it; a value run as a program draws it alone
      for (std::size_t at = text.find("INJECTED"); at != std::string::npos; at = text.find("INJECTED", at + 1))
        EXPECT_TRUE(at > 0 && (text[at - 1] == '(' || text[at - 1] == '/')) << text;
      // the value never starts a line of the document
      EXPECT_EQ(r.err.find("\n%%EOF"), std::string::npos);
      if (cover == kOutsideTemplate) {
        EXPECT_NE(r.err.find("\nRECIPIENT: (kept) show\n300 2800 moveto\n(fixed) show SENDER (text) show\n"), std::string::npos)
            << r.err;
        EXPECT_NE(text.find("kept\nfixedtext\n"), std::string::npos) << text;
      }
    }
  }
}

// Templates whose PostScript the scanner must follow past the obvious: a
// comment line longer than one piece of 254 characters with a field in its
// second piece, an ASCII85 string holding a "(", and a value holding a
// form feed. The value is drawn as text where its field stands inside a
// string, and nowhere run.
TEST_F(Coverfill, UnusualTemplatesRunNoValue) {
  const std::string hostile = "\f72 400 moveto /INJECTED 9 string cvs show %";
  struct Case {
    std::string what, line;
    std::string drawn;  // text of that line as Ghostscript draws it
  } cases[] = {
      {"a comment line over 254 characters before the field",
       "72 700 moveto % " + std::string(300, 'c') + " (TO_FAX) 900 XS", ""},
      {"an ASCII85 string holding a parenthesis", "72 700 moveto <~(i~> pop TO_FAX (555) show", "555"},
      {"a field inside a string, a form feed in the value", "72 700 moveto (TO_FAX) 900 XS",
       "72 400 moveto /INJECTED 9 string cvs show %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string tmpl = dir.write("t.ps", "%!PS\n/XS { pop show } def\n/TO_FAX { } def\n/Courier findfont 12 scalefont setfont\n"
                                         "72 750 moveto\n(VostrelFaxFont) 1400 XS\n" +
                                             c.line + "\n72 650 moveto\n(RECIPIENT) 900 XS\nshowpage\n");
    ToolRun r = coverfill("To=Ann ToFax=" + shq(hostile), "fax " + shq(tmpl));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err.find('\f'), std::string::npos);  // a form feed only as "\f"
    std::string ps = page(r);
    std::string log;
    EXPECT_TRUE(rendersCleanly(dir, ps, &log)) << log;
    auto pages = extractText(ps);
    ASSERT_EQ(pages.size(), 1u);
    std::string text = pages[0].text();
    for (std::size_t at = text.find("INJECTED"); at != std::string::npos; at = text.find("INJECTED", at + 1))
      EXPECT_TRUE(at > 0 && text[at - 1] == '/') << text;
    EXPECT_NE(text.find("Ann"), std::string::npos) << text;  // the next field line is filled as ever
    if (!c.drawn.empty()) {
      EXPECT_NE(text.find(c.drawn), std::string::npos) << text;
    }
  }
}

// Templates holding data the program reads from its own text, with a "("
// in it, and then a field inside a string and one outside. Where the data's
// end is known (ASCII85 behind `currentfile /ASCII85Decode filter`) the
// string field is filled; where it is not (data read by `readstring`, a
// binary token) both fields are left as they stand. Either way no value
// lands outside a string and the page runs to its end in Ghostscript.
TEST_F(Coverfill, FieldsAfterDataTheTemplateReadsItself) {
  struct Case {
    std::string what, data;
    bool filled;
  } cases[] = {
      {"an ASCII85 logo image",
       "gsave 72 700 translate 16 16 scale\n8 8 1 [8 0 0 -8 0 8] currentfile /ASCII85Decode filter image\n"
       "(d*9Is*d'1~>\ngrestore\n",
       true},
      {"a string read with readstring", "currentfile 6 string readstring\n((((((\npop pop\n", false},
      {"a binary token", std::string("\x84\x00\x00\x00\x28 pop\n", 10), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string tmpl = dir.write("t.ps", "%!PS\n/XS { pop show } def\n/SENDER { } def\n"
                                         "/Courier findfont 12 scalefont setfont\n72 750 moveto\n(VostrelFaxFont) 1400 XS\n" +
                                             c.data +
                                             "72 650 moveto\n(RECIPIENT) 900 XS\n72 600 moveto\n(From: ) show SENDER\n"
                                             "showpage\n");
    ToolRun r = coverfill("To='John Smith' From='Ann Lee'", "fax " + shq(tmpl));
    ASSERT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("\n(From: ) show SENDER\n"), std::string::npos) << r.err;
    std::string ps = page(r);
    std::string log;
    EXPECT_TRUE(rendersCleanly(dir, ps, &log)) << log;
    auto pages = extractText(ps);
    EXPECT_EQ(pages.size(), 1u);
    std::string text = pages.empty() ? std::string() : pages[0].text();
    EXPECT_EQ(text.find("John Smith") != std::string::npos, c.filled) << text;
    EXPECT_EQ(text.find("RECIPIENT") != std::string::npos, !c.filled) << text;
    EXPECT_EQ(text.find("Ann"), std::string::npos) << text;
  }
}

TEST_F(Coverfill, HostileBodyLinesInWordProcessorMode) {
  std::string body = dir.write("body", "skipped\n) (INJECTED) print (\n");
  ToolRun r = coverfill("To='A (B)' FAXBODY=" + shq(body), "fax " + shq(kWpTemplate));
  ASSERT_EQ(r.status, 0);
  std::string ps = page(r);
  std::string log;
  EXPECT_TRUE(rendersCleanly(dir, ps, &log)) << log;
  EXPECT_EQ(log.find("INJECTED"), std::string::npos);
  // the text between the first "(" and the last ")" is the value; the rest stays
  EXPECT_NE(r.err.find("\n(A \\(B\\)) 900 XS\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n(\\) \\(INJECTED\\) print \\() 900 XS\n"), std::string::npos) << r.err;
  auto pages = extractText(ps);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].text().find(") (INJECTED) print ("), std::string::npos);
}

// A template whose reading fails part way: the lines filled so far may
// stay on the error stream, but the message says so and the status is 1.
// A fault past the end shows the shim changes nothing.
TEST_F(Coverfill, TemplateReadErrorsPartWay) {
  std::string tmpl = readWholeFile(kTemplate);
  std::string padding;
  while (padding.size() < 100000) padding += "% padding to carry the template past its first block\n";
  tmpl.insert(tmpl.find("300 3000 moveto"), padding);
  const std::string path = dir.write("Big.ps", tmpl);
  const long long size = static_cast<long long>(tmpl.size());
  const long long recipientAt = static_cast<long long>(tmpl.find("(RECIPIENT)"));
  const std::string failed = "\ncoverfill: Can't read '" + path + "' (Input/output error)\n";
  struct Case {
    const char* what;
    long long failAt;
    int status;
    std::string out;
  } cases[] = {
      {"at the start", 0, 1, failed},
      {"after the first block", 70000, 1, failed},
      {"in the last line", size - 3, 1, failed},
      {"past the end", size + 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = coverfill(ioFaultEnv(shq(path), "read", c.failAt) + "To=Ann", shq(faxFile(2)) + " " + shq(path));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    // The page holds what was read before the fault, filled.
    EXPECT_EQ(r.err.rfind("%!PS-Adobe-3.0\n", 0), c.failAt > 0 ? 0u : std::string::npos);
    EXPECT_EQ(r.err.find("(Ann) ") != std::string::npos, c.failAt > recipientAt);
  }
}

TEST_F(Coverfill, WriteFailureIsReported) {
  ToolRun r = runSplit(dir, "( env -i " + program("coverfill") + " fax " + shq(kTemplate) + " 2>/dev/full )");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("coverfill: Can't write the cover page"), std::string::npos) << r.out;
}

}  // namespace
