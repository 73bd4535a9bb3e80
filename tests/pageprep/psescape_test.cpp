/*
 * Tests the psescape filter, first as library calls and then as a program run on files.
 * escapeParens puts backslashes in front of parentheses so that none of them ends a PostScript
 * string, and it can carry an "escaped before" flag from one piece of a line to the next.
 * wrapOutput then cuts the escaped text into lines at a blank, a tab or a fixed column, without
 * leaving a backslash cut off from the character it escapes. filtered chains the two, and the
 * program tests build their expected output from it. One program test has Ghostscript print each
 * output line as a string, which shows that no line closes its string early.
 */
#include "pageprep/psescape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/pageprep/ps_oracle.h"

namespace {

using namespace pageprep_test;

// Gives n copies of s joined together, or an empty string when n is zero or less; the wrap cases
// use it to build runs of escaped parentheses such as repeat("\\(", 19).
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Escapes before it wraps, so the wrap columns count the inserted backslashes; the "escaping makes
// it long" case turns 59 characters into 84.
std::string filtered(const std::string& in) { return wrapOutput(escapeParens(in)); }

// The cases show the rule for a run of backslashes before a parenthesis. After an even run, or
// after a pair such as "\n", the parenthesis gets one backslash. After an odd run it gets two: one
// pairs off the lone backslash and one escapes the parenthesis. For example, "\)" becomes "\\\)".
TEST(Psescape, EscapeParens) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a(b)c\n", "a\\(b\\)c\n"},
      {"back\\slash \\( stays", "back\\slash \\\\\\( stays"},
      // the inserted "\" must escape the parenthesis, not be escaped itself
      {"odd \\) ends no string", "odd \\\\\\) ends no string"},
      {"\\\\( even run", "\\\\\\( even run"},
      {"\\\\\\( odd run", "\\\\\\\\\\( odd run"},
      {"\\n(", "\\n\\("},
      {"\\\n(", "\\\n\\("},  // a line feed takes the "\" with it
  };
  // Streams the input into the failure message, because the C++ literals are hard to read back.
  for (const auto& c : cases) EXPECT_EQ(escapeParens(c.in), c.out) << c.in;
  // a piece of a longer line goes on from the one before
  bool escapedBefore = false;
  EXPECT_EQ(escapeParens("ends in \\", escapedBefore), "ends in \\");
  EXPECT_TRUE(escapedBefore);
  EXPECT_EQ(escapeParens(") next", escapedBefore), "\\\\) next");
  EXPECT_FALSE(escapedBefore);
  // A NUL byte in the middle of the input passes through, and the parenthesis after it is still
  // escaped, so the length grows from 5 to 6.
  EXPECT_EQ(escapeParens(std::string("nul\0(", 5)), std::string("nul\0\\(", 6));
}

// From the cases: a line of at most 79 characters stays whole. A longer line breaks at a suitable
// blank or tab, and otherwise after 72 characters. A break at a blank drops that blank, while a
// break at a tab moves the tab to the start of the next line. A blank or tab that follows an
// escaping backslash is not used as a break.
TEST(Psescape, WrapTable) {
  const std::string a80(80, 'a');
  struct Case {
    std::string what, in, out;
  } cases[] = {
      {"79 and a line feed stay", std::string(79, 'a') + "\n", std::string(79, 'a') + "\n"},
      {"80 and a line feed are cut at 72", a80 + "\n", std::string(72, 'a') + "\n" + std::string(8, 'a') + "\n"},
      {"no blank in the first 78: cut after 72", std::string(78, 'b') + " " + std::string(10, 'b') + "\n",
       std::string(72, 'b') + "\n" + std::string(6, 'b') + " " + std::string(10, 'b') + "\n"},
      {"blank at 77: the blank is dropped", std::string(77, 'c') + " " + std::string(10, 'd') + "\n",
       std::string(77, 'c') + "\n" + std::string(10, 'd') + "\n"},
      {"tab at 50 begins the next piece", std::string(50, 'e') + "\t" + std::string(40, 'f') + "\n",
       std::string(50, 'e') + "\n\t" + std::string(40, 'f') + "\n"},
      // 59 characters with 25 parentheses count 85 after escaping
      {"escaping makes it long", std::string(34, 'g') + std::string(25, '(') + "\n",
       std::string(34, 'g') + repeat("\\(", 19) + "\n" + repeat("\\(", 6) + "\n"},
      {"a blank starting a cut piece is not written", " " + std::string(40, 'h') + "  " + std::string(50, 'i') + "\n",
       std::string(40, 'h') + " \n" + std::string(50, 'i') + "\n"},
      {"a blank starting the last piece is written", std::string(60, 'j') + "  " + std::string(10, 'k') + " " +
                                                        std::string(20, 'l') + "\n",
       std::string(60, 'j') + "  " + std::string(10, 'k') + "\n" + std::string(20, 'l') + "\n"},
      {"no line feed at the end", a80 + a80, std::string(72, 'a') + "\n" + std::string(72, 'a') + "\n" + std::string(16, 'a')},
      {"backslash is not doubled", "a\\b\n", "a\\b\n"},
      {"a cut at 72 would part an escape from its parenthesis: 71", std::string(71, 'm') + "(" + std::string(20, 'n') + "\n",
       std::string(71, 'm') + "\n\\(" + std::string(20, 'n') + "\n"},
      {"a cut at 72 between two escapes stays", std::string(70, 'm') + "((" + std::string(20, 'n') + "\n",
       std::string(70, 'm') + "\\(\n\\(" + std::string(20, 'n') + "\n"},
      {"a cut at 72 after an escaped backslash stays", std::string(70, 'm') + "\\\\" + std::string(20, 'n') + "\n",
       std::string(70, 'm') + "\\\\\n" + std::string(20, 'n') + "\n"},
      // a blank or tab escaped by a backslash is no break: the line would end in that backslash
      {"a blank right after a backslash is no break", std::string(40, 'r') + " " + std::string(30, 's') + "\\ " +
                                                          std::string(20, 't') + "\n",
       std::string(40, 'r') + "\n" + std::string(30, 's') + "\\ " + std::string(20, 't') + "\n"},
      {"a tab right after a backslash is no break", std::string(40, 'r') + "\t" + std::string(30, 's') + "\\\t" +
                                                        std::string(20, 't') + "\n",
       std::string(40, 'r') + "\n\t" + std::string(30, 's') + "\\\t" + std::string(20, 't') + "\n"},
      {"nor with no other blank: cut after 72", std::string(70, 'u') + "\\ " + std::string(20, 'v') + "\n",
       std::string(70, 'u') + "\\ \n" + std::string(20, 'v') + "\n"},
      {"a blank after an escaped backslash breaks", std::string(70, 'w') + "\\\\ " + std::string(20, 'x') + "\n",
       std::string(70, 'w') + "\\\\\n" + std::string(20, 'x') + "\n"},
  };
  // Runs every row through escape and then wrap, just as the program path is expected to do.
  for (const auto& c : cases) EXPECT_EQ(filtered(c.in), c.out) << c.what;
  // the rest of a line whose piece before ended in an escaping "\"
  EXPECT_EQ(wrapOutput(" " + std::string(90, 'o'), true), " " + std::string(71, 'o') + "\n" + std::string(19, 'o'));
  const std::string bs72(72, '\\');
  // With false, the 72 backslashes form 36 complete pairs, so the cut after 72 stands.
  EXPECT_EQ(wrapOutput(bs72 + std::string(20, 'o'), false), bs72 + "\n" + std::string(20, 'o'));
  // With true, the first backslash pairs with the previous piece's, which leaves the 72nd one
  // escaping an 'o'. The cut moves to 71 so that this backslash opens the next line.
  EXPECT_EQ(wrapOutput(bs72 + std::string(20, 'o'), true), bs72.substr(1) + "\n\\" + std::string(20, 'o'));
}

class PsescapeProgram : public ::testing::Test {
 protected:
  // Writes the input to a file in the test directory and runs the built program with its stdin
  // redirected from that file. The result keeps the status, stdout and stderr apart.
  ToolRun filter(const std::string& input) {
    std::string in = dir.write("in", input);
    return runSplit(dir, program("psescape") + " < " + shq(in));
  }
  TestDir dir;
};

TEST_F(PsescapeProgram, LongLinesComeInPieces) {
  // 3000 characters without a blank: pieces of 1022, each wrapped on its own
  std::string line(3000, 'x');
  ToolRun r = filter(line + "\n");
  ASSERT_EQ(r.status, 0);
  std::string expected;
  // The starts are 0, 1022 and 2044, so the 3001 bytes split into pieces of 1022, 1022 and 957.
  // The unterminated tail of one piece runs straight into the next piece's output.
  for (std::size_t start = 0; start < 3001; start += 1022) {
    std::string piece = (line + "\n").substr(start, 1022);
    expected += filtered(piece);
  }
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
}

// Each output line becomes "(line) print", and Ghostscript must print the expected text back. An
// unbalanced parenthesis or a dangling backslash would change the printed text or make the run
// fail.
TEST_F(PsescapeProgram, EveryOutputLineIsABalancedString) {
  // Ghostscript prints each output line as a string; the text must come back
  // as the input with only the wrap edits, so no line ends a string early.
  struct Case {
    std::string what, input, printed;
  } cases[] = {
      {"parentheses, a trailing backslash and a long line",
       "plain (round) brackets ) and ( alone\n"
       "trailing backslash \\\n"
       "a very long line with (many) parentheses (((((((((( and ))))))))) and more words to push it "
       "past the eighty character limit\n"
       "% not a comment inside a string\n",
       "plain (round) brackets ) and ( alone\n"
       "trailing backslash \\\n"
       "a very long line with (many) parentheses (((((((((( and\n"
       "))))))))) and more words to push it past the eighty character limit\n"
       "% not a comment inside a string\n"},
      // a pair of backslashes in the text is an escape of its own, as ever
      {"a backslash of the text before a parenthesis", "odd \\) /INJECTED == % and \\\\( \\\\\\(\n",
       "odd \\) /INJECTED == % and \\( \\\\(\n"},
      {"the cut after 72 falls between a backslash and its parenthesis",
       std::string(71, 'p') + "(/INJECTED==)" + std::string(10, 'q') + "\n",
       std::string(71, 'p') + "\n(/INJECTED==)" + std::string(10, 'q') + "\n"},
      {"a backslash ends a piece of 1022 characters, a parenthesis begins the next",
       std::string(1021, 'r') + "\\) /INJECTED == %\n", [] {
         // 1021 = 14 × 72 + 13, so 14 full lines come first. The backslash, the 1022nd byte,
         // closes the first piece after 13 'r', and the next piece's ")" joins it on the same
         // line.
         std::string s;
         for (int i = 0; i < 14; ++i) s += std::string(72, 'r') + "\n";
         return s + std::string(13, 'r') + "\\) /INJECTED == %\n";
       }()},
      {"the last blank or tab before the cut stands right after a backslash",
       std::string(30, 'a') + " " + std::string(39, 'b') + "\\ )/INJECTED==%" + std::string(20, 'c') + "\n" +
           std::string(50, 'd') + "\\\t" + std::string(40, 'e') + "\n",
       std::string(30, 'a') + "\n" + std::string(39, 'b') + " )/INJECTED==%" + std::string(20, 'c') + "\n" +
           std::string(50, 'd') + "\t" + std::string(20, 'e') + "\n" + std::string(20, 'e') + "\n"},
      {"a backslash ends the input without a line feed", "last \\", "last \\\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ToolRun r = filter(c.input);
    ASSERT_EQ(r.status, 0);
    std::string ps;
    std::size_t start = 0;
    while (start < r.out.size()) {
      // find gives npos when the last line has no line feed, and min clamps that to the size so
      // the line is still taken.
      std::size_t lf = std::min(r.out.find('\n', start), r.out.size());
      std::string line = r.out.substr(start, lf - start);
      ps += "(" + line + ") print (\n) print\n";
      // Once lf is the size, start passes the end and the loop stops.
      start = lf + 1;
    }
    std::string psFile = dir.write("lines.ps", ps);
    std::string printed;
    // Stderr is merged into the captured text so that a PostScript error shows up in the assertion
    // message.
    ASSERT_EQ(runCommand(std::string(kGs) + "-dNODISPLAY " + shq(psFile) + " 2>&1", &printed), 0) << printed;
    EXPECT_EQ(printed, c.printed);
  }
}

TEST_F(PsescapeProgram, WriteFailureIsAnError) {
  std::string in = dir.write("in", "text\n");
  // /dev/full fails every write with "no space left", so the program must exit with 1 and name the
  // write failure.
  ToolRun r = runSplit(dir, program("psescape") + " < " + shq(in) + " > /dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("psescape: Can't write"), std::string::npos) << r.err;
}

TEST_F(PsescapeProgram, UnreadableInputGivesNoOutput) {
  // Opening either input for stdin works, but reading fails: a directory fails as a directory and
  // this process memory file fails with an I/O error. The program must then write nothing at all.
  for (const std::string& input : {dir.path(), std::string("/proc/self/mem")}) {
    ToolRun r = runSplit(dir, program("psescape") + " < " + shq(input));
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.out, "") << input;
    // rfind at position 0 checks that stderr begins with this text, including its leading line
    // feed.
    EXPECT_EQ(r.err.rfind("\npsescape: Can't read the input (", 0), 0u) << r.err;
  }
}

}  // namespace
