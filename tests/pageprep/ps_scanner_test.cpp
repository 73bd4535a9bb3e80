/*
 * Checks PsScanner, which takes template text in pieces through feed() and answers two questions
 * about the point reached: inString(), whether the next character would be text of a literal
 * string, and known(), whether it can still follow the PostScript at all. Each case builds a new
 * scanner, feeds its pieces in order and asks once at the end. The scanner therefore has to carry
 * state across feed calls: an open string, a comment, a pending backslash, an ASCII85 or
 * hexadecimal section, or data the program reads from its own text.
 */
#include "pageprep/ps_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text fed in pieces, as the cover page filler feeds its template, and
// whether the next character would be text of a literal string.
TEST(PsScanner, StateCarriesAcrossPiecesAndLines) {
  // Three hundred characters is more than one piece, so the long comment and string cases cross a
  // piece boundary: "% " plus 252 characters fills the first piece with 254, and "(" plus 253 does
  // the same.
  const std::string c300(300, 'c');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    // The answer expected from inString() once every piece has been fed.
    bool inString;
  } cases[] = {
      {"an open string", {"72 0 M (abc"}, true},
      {"a closed string", {"(abc)"}, false},
      {"nested parentheses", {"((a) b"}, true},
      {"behind a lone backslash", {"(a\\"}, false},
      {"a backslash takes the next piece's first character", {"(a\\", ")"}, true},
      {"a percent sign in a string", {"(100%"}, true},
      {"a string runs on over lines", {"(line one\n", "line two"}, true},
      {"a comment", {"0 0 M % (x"}, false},
      {"a comment ends at a line feed", {"% (x\n("}, true},
      {"... a carriage return", {"% (x\r("}, true},
      {"... a form feed", {"% (x\f("}, true},
      {"a comment longer than a piece", {"% " + c300.substr(0, 252), c300 + " (x"}, false},
      {"a string longer than a piece", {"(" + c300.substr(0, 253), c300 + " TO"}, true},
      {"an ASCII85 string holds no string", {"<~(i~> pop "}, false},
      {"... nor a comment", {"<~%(~> ("}, true},
      {"... ends at its ~>", {"<~(i~> ("}, true},
      {"... also after two tildes", {"<~(i~~> ("}, true},
      {"... split between pieces", {"<", "~(i~", "> ("}, true},
      {"... left open by the piece before", {"<~ab", "(RECIPIENT~> pop"}, false},
      {"a hexadecimal string holds no string", {"<4(1 "}, false},
      {"... ends at its >", {"<41> ("}, true},
      {"an empty hexadecimal string", {"<>("}, true},
      {"a dictionary is no string", {"<< /a ("}, true},
      {"... nor is its end", {"<< /a 1 >> ("}, true},
  };
  for (const auto& c : cases) {
    // A new scanner for each case, so no state carries over from the previous case.
    PsScanner s;
    // The pieces go in one after another with no query between them. This is how "(a\\" followed
    // by ")" leaves the string open: the backslash takes the next piece's first character.
    for (const std::string& p : c.pieces) s.feed(p);
    EXPECT_EQ(s.inString(), c.inString) << c.what;
  }
}

// Data the program reads from its own text: followed where its encoding
// says where it ends, else the scanner is unsure from there on (and says no
// string is open, so no value is merged).
TEST(PsScanner, DataTheProgramReadsItself) {
  // Width 8, height 8, one bit per sample and an image matrix. With these operands, `currentfile
  // ... filter image` reads the data lines that follow from the template itself.
  const std::string image = "8 8 1 [8 0 0 -8 0 8] ";
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    // known is false where the end of that data cannot be found, as with readstring, an unfollowed
    // operand, SubFileDecode, a binary token or a binary eexec section. In each such case inString
    // is false as well.
    bool inString, known;
  } cases[] = {
      {"ASCII85 data ends at its ~>",
       {image + "currentfile /ASCII85Decode filter image\n", "s8W-!(RECI~>\n", "72 0 M (TO) show "}, false, true},
      {"... its ( opens no string", {image + "currentfile /ASCII85Decode filter image\n", "s8W-!(RECI"}, false, true},
      {"... split between pieces", {image + "current", "file /ASCII8", "5Decode fil", "ter image (x~", "> (y) "}, false, true},
      {"hexadecimal data ends at its >", {image + "currentfile /ASCIIHexDecode filter image 00ff> ("}, true, true},
      {"a font's hexadecimal section ends with it",
       {"currentfile eexec\n", "d9d66f633b846a989b9974b0179fc6cc\n", "0000000000\ncleartomark (x"}, true, true},
      {"a font's binary section",
       {"currentfile eexec\n", "\xd9\xd6(\x01 ", "cleartomark (x"}, false, false},
      {"data read by a procedure", {"/rd { currentfile s readhexstring pop } def (x"}, false, false},
      {"currentfile with an operand not followed", {image + "currentfile 8 string readhexstring (x"}, false, false},
      {"currentfile /SubFileDecode", {"currentfile 0 (%EOD) /SubFileDecode filter (x"}, false, false},
      {"a binary token", {"72 0 \x84\x01\x02\x03\x04 ( (x"}, false, false},
      {"the word in a string is no reading", {"(currentfile) pop (x"}, true, true},
      {"nor in a comment", {"% currentfile\n(x"}, true, true},
      {"nor inside a longer word", {"/mycurrentfile 1 def (x"}, true, true},
  };
  for (const auto& c : cases) {
    PsScanner s;
    for (const std::string& p : c.pieces) s.feed(p);
    EXPECT_EQ(s.inString(), c.inString) << c.what;
    // Checked separately from inString, so a case that lands on the right inString value for the
    // wrong reason still fails.
    EXPECT_EQ(s.known(), c.known) << c.what;
  }
}

}  // namespace
