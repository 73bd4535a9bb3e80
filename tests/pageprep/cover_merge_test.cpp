/*
 * Checks the helpers that fill a cover page template: finding a field name in a line, escaping
 * text for a PostScript string body, formatting values, and mergeField. mergeField puts a value
 * into a line only where a string is open in front of the field. A CoverState carries the
 * word-processor mode, the character width, the show operator and a scanner state, atLineStart,
 * which is fed earlier template text so that each line is judged from where that text left the
 * scanner. mergeField gets its value through a callback.
 */
#include "pageprep/cover_merge.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pageprep/psescape.h"

namespace {

// Each case gives the expected table index and the index where the name starts; -1 means no name
// from the table occurs.
TEST(CoverMerge, FindFieldSearchesInTableOrder) {
  struct Case {
    std::string line;
    int field, pos;
  } cases[] = {
      {"(RECIPIENT) 900 XS\n", 0, 1},
      {"(DATE TO_FAX) 900 XS\n", 1, 6},  // TO_FAX comes first in the table
      {"  (x@MERGE) 1 S\n", 8, 4},
      {"(FROM_FAX)\n", 2, 1},
      {"(FROM_VOICE)\n", 3, 1},
      {"(VostrelFaxFont) 1400 XS\n", 7, 1},
      {"(nothing) 900 XS\n", -1, -1},
  };
  for (const auto& c : cases) {
    auto hit = findField(c.line);
    if (c.field < 0) {
      EXPECT_FALSE(hit.has_value()) << c.line;
      continue;
    }
    ASSERT_TRUE(hit.has_value()) << c.line;
    EXPECT_EQ(hit->field, c.field) << c.line;
    EXPECT_EQ(hit->pos, c.pos) << c.line;
  }
}

// Unescaped parentheses get a backslash and a lone backslash is doubled, while pairs that already
// escape a character stay. A backslash before a line feed or CR LF goes with it. Raw line feed,
// carriage return and form feed become \n, \r and \f, even after a backslash, and percent signs
// stay.
TEST(CoverMerge, StringSafeTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {") (INJECTED) print flush (", "\\) \\(INJECTED\\) print flush \\("},
      {"\\", "\\\\"},
      {"abc\\", "abc\\\\"},
      {"\\) (x) run (", "\\) \\(x\\) run \\("},
      {"\\\\) (x) run", "\\\\\\) \\(x\\) run"},
      {"a \\(b\\) c", "a \\(b\\) c"},  // already escaped: unchanged
      {"%!not a comment", "%!not a comment"},
      {"two\n%%EOF\r", "two\\n%%EOF\\r"},
      {"joined \\\n%%EOF \\\r\nx", "joined %%EOF x"},
      {"form\ffeed", "form\\ffeed"},
      {"escaped \\\f", "escaped \\f"},
  };
  for (const auto& c : cases) EXPECT_EQ(psStringSafe(c.in), c.out) << c.in;
}

// Every result is a string body the PostScript scanner reads to its end:
// walking it as the scanner does, no parenthesis is left unescaped and no
// backslash is left without its character. And a second pass changes nothing.
TEST(CoverMerge, StringSafeOnRandomText) {
  // A fixed seed makes the 20000 random inputs, each 0 to 11 characters long, the same on every
  // run.
  std::mt19937 rng(11);
  // The alphabet holds every character the escaping treats specially, plus letters and a blank.
  const std::string alphabet = "ab ()\\%\n\r\f";
  for (int n = 0; n < 20000; ++n) {
    std::string in(rng() % 12, ' ');
    for (char& c : in) c = alphabet[rng() % alphabet.size()];
    std::string safe = psStringSafe(in);
    for (std::size_t i = 0; i < safe.size(); ++i) {
      // A backslash takes the next character with it; that character must exist and must not be a
      // raw line break or form feed.
      if (safe[i] == '\\') {
        ASSERT_LT(i + 1, safe.size()) << "[" << in << "]";
        ++i;
        ASSERT_TRUE(safe[i] != '\n' && safe[i] != '\r' && safe[i] != '\f') << "[" << in << "]";
        continue;
      }
      ASSERT_NE(safe[i], '(') << "[" << in << "]";
      ASSERT_NE(safe[i], ')') << "[" << in << "]";
      ASSERT_NE(safe[i], '\n') << "[" << in << "]";
      ASSERT_NE(safe[i], '\r') << "[" << in << "]";
      ASSERT_NE(safe[i], '\f') << "[" << in << "]";
    }
    ASSERT_EQ(psStringSafe(safe), safe) << "[" << in << "]";
    // Input without backslashes or line breaks must come out of escapeParens in a form
    // psStringSafe leaves unchanged.
    if (in.find_first_of("\\\n\r\f") == std::string::npos) {
      ASSERT_EQ(psStringSafe(escapeParens(in)), escapeParens(in)) << in;
    }
  }
}

// Null and empty both give Undefined; pagesValue pads to three characters and adds one page when
// its flag is set, so 3 gives "  4", and 1234 is not cut.
TEST(CoverMerge, Values) {
  EXPECT_EQ(fieldValueOrUndefined(nullptr), "Undefined");
  EXPECT_EQ(fieldValueOrUndefined(""), "Undefined");
  EXPECT_EQ(fieldValueOrUndefined("x"), "x");
  EXPECT_EQ(pagesValue(3, true), "  4");
  EXPECT_EQ(pagesValue(3, false), "  3");
  EXPECT_EQ(pagesValue(1234, false), "1234");
}

struct MergeCase {
  std::string what, line, value;
  bool wp;
  std::string expected;
  bool merged;
  // Text fed to the scanner before the line; it may end mid-line, so the line starts inside a
  // comment, a string or an ASCII85 string.
  std::string before = "";  // the template text before the line (pieces or lines)
};

// Each expected width is (value length, cut to 80, plus k) times charWidth. "(\\RECIPIENT" has pos
// 3 and k 2, so Ann gives 500. For v100 behind "To: ", k is 4, so the length becomes 84, 84 v's
// stay and the width is 8400. Escapes are not counted: the 20-character hostile value gives 2000.
// The trailing operator becomes showOp.
TEST(CoverMerge, MergeFieldTable) {
  const std::string v100(100, 'v');
  // In word-processor mode the whole string body becomes the escaped, uncut value, and the number
  // and operator after it stay.
  const MergeCase cases[] = {
      {"field right after the opening parenthesis", "(RECIPIENT) 900 XS\n", "Ann", false, "(Ann) 300 OP\n", true},
      {"a value is cut to 80 characters", "(RECIPIENT) 900 XS\n", v100, false,
       "(" + std::string(80, 'v') + ") 8000 OP\n", true},
      // k = pos - 1 counts what stands before the name into cut and width
      {"field behind other text", "(To: RECIPIENT) 900 XS\n", v100, false,
       "(To: " + std::string(84, 'v') + ") 8400 OP\n", true},
      // the value goes in only where the line leaves a string open in front of it
      {"field at the very start", "RECIPIENT (x) 9 S\n", "Ann", false, "RECIPIENT (x) 9 S\n", false},
      {"field behind a closed string", "(x) RECIPIENT (y) 9 S\n", "Ann", false, "(x) RECIPIENT (y) 9 S\n", false},
      {"field in a comment", "0 0 M % (RECIPIENT) 9 S\n", "Ann", false, "0 0 M % (RECIPIENT) 9 S\n", false},
      {"field in a comment, word-processor mode", "0 0 M % (RECIPIENT) 9 S\n", "Ann", true,
       "0 0 M % (RECIPIENT) 9 S\n", false},
      {"field behind a lone backslash", "(a\\RECIPIENT) 9 S\n", ")Ann", false, "(a\\RECIPIENT) 9 S\n", false},
      {"field behind an escaped backslash", "(\\\\RECIPIENT) 9 S\n", "Ann", false, "(\\\\Ann) 500 OP\n", true},
      {"field behind an escaped parenthesis", "(\\) RECIPIENT) 9 S\n", "Ann", false, "(\\) Ann) 600 OP\n", true},
      {"field behind a nested string", "((a) RECIPIENT) 9 S\n", "Ann", false, "((a) Ann) 700 OP\n", true},
      {"a comment ends at a carriage return", "% c\r(RECIPIENT) 9 S\n", "Ann", false, "% c\r(Ann) 700 OP\n", true},
      {"a percent sign inside a string", "(100% RECIPIENT) 9 S\n", "Ann", false, "(100% Ann) 800 OP\n", true},
      {"hostile value in the line", "(SENDER) 900 XS\n", ") (INJECTED) print (", false,
       "(\\) \\(INJECTED\\) print \\() 2000 OP\n", true},
      {"word-processor mode keeps the rest of the line", "(To: RECIPIENT here) 900 XS\n", "Ann (A)", true,
       "(Ann \\(A\\)) 900 XS\n", true},
      {"word-processor mode does not cut", "(RECIPIENT) 900 XS\n", v100, true, "(" + v100 + ") 900 XS\n", true},
      {"no opening parenthesis", "RECIPIENT) 900 XS\n", "Ann", false, "RECIPIENT) 900 XS\n", false},
      {"no closing parenthesis", "(RECIPIENT 900 XS\n", "Ann", false, "(RECIPIENT 900 XS\n", false},
      {"closing before opening", ") RECIPIENT (\n", "Ann", false, ") RECIPIENT (\n", false},
      // "<~" and "<" begin ASCII85 and hexadecimal strings, in which "(" opens nothing
      {"field behind an ASCII85 string", "<~(i~> pop RECIPIENT (555) show\n", "Ann", false,
       "<~(i~> pop RECIPIENT (555) show\n", false},
      {"field behind an ASCII85 string, word-processor mode", "<~(i~> pop (RECIPIENT) 9 S\n", "Ann", true,
       "<~(i~> pop (RECIPIENT) 9 S\n", false},
      {"field behind a hexadecimal string", "<(41> pop RECIPIENT (555) show\n", "Ann", false,
       "<(41> pop RECIPIENT (555) show\n", false},
      {"field inside a string behind an ASCII85 string", "<~(i~> pop (RECIPIENT) 9 S\n", "Ann", false,
       "<~(i~> pop (Ann) 1400 OP\n", true},
      // where the scanner stands at the start of the line counts
      {"field in the second piece of a comment", "cc (RECIPIENT) 9 S\n", "Ann", false, "cc (RECIPIENT) 9 S\n", false,
       "% " + std::string(252, 'c')},
      {"field in an ASCII85 string left open before", "(RECIPIENT~> pop (x) S\n", "Ann", false,
       "(RECIPIENT~> pop (x) S\n", false, "<~ab\n"},
      {"a comment line before ends at its line feed", "(RECIPIENT) 9 S\n", "Ann", false, "(Ann) 300 OP\n", true,
       "% (open\n"},
      {"field inside a string opened on a line before", "and RECIPIENT (x) 9 S\n", "Ann", false,
       "and Ann) 600 OP\n", true, "(first line\n"},
  };
  for (const auto& c : cases) {
    CoverState state;
    state.wpMode = c.wp;
    // A width of 100 per character and the operator OP keep every expected width and operator easy
    // to read.
    state.charWidth = 100;
    state.showOp = "OP";
    // Each case starts from a fresh state placed where its before text leaves the scanner.
    state.atLineStart.feed(c.before);
    std::string line = c.line;
    auto hit = findField(line);
    ASSERT_TRUE(hit.has_value()) << c.what;
    bool asked = false;
    // The callback records whether it ran, so a line left unmerged can be shown to have left the
    // value unasked.
    bool merged = mergeField(line, *hit, [&] { asked = true; return c.value; }, state);
    EXPECT_EQ(merged, c.merged) << c.what;
    EXPECT_EQ(asked, c.merged) << c.what;  // a body line is never taken for a line that cannot hold it
    EXPECT_EQ(line, c.expected) << c.what;
  }
}

// A VostrelFaxFont line sets the width to its number over its string's length, 1400 / 14 = 100,
// and takes XS as showOp; the line is then merged with the one-character value, giving 100.
TEST(CoverMerge, FontLineSetsWidthAndShowOperator) {
  CoverState state;
  std::string line = "(VostrelFaxFont) 1400 XS\n";
  ASSERT_TRUE(mergeField(line, *findField(line), [] { return std::string(" "); }, state));
  EXPECT_EQ(state.charWidth, 100);
  EXPECT_EQ(state.showOp, "XS");
  EXPECT_EQ(line, "( ) 100 XS\n");

  // nothing between the parentheses: no division, the line and width stay
  CoverState empty;
  // With no characters between the parentheses there is nothing to divide by, so the line stays
  // and so does the default width of 108.
  std::string bare = "() 1400 XS VostrelFaxFont\n";
  EXPECT_FALSE(mergeField(bare, *findField(bare), [] { return std::string(" "); }, empty));
  EXPECT_EQ(empty.charWidth, 108);
  EXPECT_EQ(bare, "() 1400 XS VostrelFaxFont\n");

  // the default width until a font line is seen
  CoverState fresh;
  // A fresh state has width 108 and an empty showOp: three characters give 324, and the operator
  // is dropped, leaving a blank before the newline.
  std::string pages = "(PAGES) 900 XS\n";
  ASSERT_TRUE(mergeField(pages, *findField(pages), [] { return std::string("  4"); }, fresh));
  EXPECT_EQ(pages, "(  4) 324 \n");
}

}  // namespace
