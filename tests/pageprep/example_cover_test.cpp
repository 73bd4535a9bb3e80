// The example cover page that the install lays out as <home>/covers/Cover.ps,
// filled by coverfill and read back by Ghostscript.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pageprep/ps_oracle.h"

namespace {

using namespace pageprep_test;

// Climbs two directories above the test support directory to reach the home tree's covers
// directory, so this test reads that file rather than a fixture copy.
const std::string kExampleCover = std::string(VL_TEST_SUPPORT_DIR) + "/../../home/covers/Cover.ps";

// The page's text lines, blanks at both ends removed, empty lines dropped.
std::vector<std::string> shownLines(const TextPage& page) {
  std::vector<std::string> lines;
  // The added line feed lets the loop take the last line too, since it stops only when no further
  // '\n' is found. For example "a\nb" yields "a" and then "b".
  std::string text = page.text() + "\n";
  for (std::size_t s = 0, e; (e = text.find('\n', s)) != std::string::npos; s = e + 1) {
    std::string l = text.substr(s, e - s);
    while (!l.empty() && l.back() == ' ') l.pop_back();
    while (!l.empty() && l.front() == ' ') l.erase(0, 1);
    if (!l.empty()) lines.push_back(l);
  }
  return lines;
}

TEST(ExampleCover, FilledUnderPfhomeItShowsEveryField) {
  TestDir dir;
  // With no template argument, coverfill opens $PFHOME/covers/Cover.ps, so the example is copied
  // there and the home directory is passed as PFHOME.
  runCommand("mkdir -p " + shq(dir.file("home/covers")) + " && cp " + shq(kExampleCover) + " " +
             shq(dir.file("home/covers/Cover.ps")));
  std::string fax = dir.file("fax");
  // Two data pages. With a body, Pages shows 2; with none, the cover counts as well and Pages
  // shows 3.
  ASSERT_EQ(runCommand(std::string(VL_FAXFIXTURE) + " " + shq(fax) + " " + shq(dir.write("p1", "page")) + " " +
                       shq(dir.write("p2", "page"))),
            0);
  // The body's first line is expected nowhere among the lines, and its empty third line is dropped
  // by shownLines.
  std::string body = dir.write("body", "never shown\nPlease find the contract (two pages).\n\nCall me back.\n");
  struct Case {
    std::string what, env;
    std::vector<std::string> lines;
  } cases[] = {
      {"every variable set",
       "To='Ann Smith' ToFax=555-0100 From='Bob Jones' FromFax=555-0199 FromVoice=555-0198 Date='17 Dec 2026' "
       "FAXBODY=" + shq(body),
       {"FACSIMILE", "To: Ann Smith", "Fax: 555-0100", "From: Bob Jones", "Fax: 555-0199", "Voice: 555-0198",
        "Date: 17 Dec 2026", "Pages: 2", "Please find the contract (two pages).", "Call me back."}},
      {"nothing set: Undefined, and the cover counted",
       "",
       {"FACSIMILE", "To: Undefined", "Fax: Undefined", "From: Undefined", "Fax: Undefined", "Voice: Undefined",
        "Date: Undefined", "Pages: 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // env -i clears the environment, so only the case's variables reach coverfill. With none set,
    // every field shows Undefined.
    ToolRun r = runSplit(dir, "env -i PATH=/usr/bin:/bin PFHOME=" + shq(dir.file("home")) + " " + c.env + " " +
                                  program("coverfill") + " " + shq(fax));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    // The filled page comes back on standard error, while failures go to standard output, which is
    // checked empty above.
    std::string ps = dir.write("cover.ps", r.err);
    std::string log;
    ASSERT_TRUE(rendersCleanly(dir, ps, &log)) << log;
    auto pages = extractText(ps);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<std::string> lines;
    for (std::string l : shownLines(pages[0])) {
      // label and value stand apart by blanks
      std::string squeezed;
      // Runs of blanks shrink to one, so "To:    Ann" becomes "To: Ann" however far apart the
      // template sets label and value.
      for (char ch : l)
        if (ch != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += ch;
      lines.push_back(squeezed);
    }
    EXPECT_EQ(lines, c.lines) << pages[0].text();
  }
}

}  // namespace
