#include "pageprep/ps_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Text fed in pieces, as the cover page filler feeds its template, and
// whether the next character would be text of a literal string.
TEST(PsScanner, StateCarriesAcrossPiecesAndLines) {
  const std::string c300(300, 'c');
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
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
    PsScanner s;
    for (const std::string& p : c.pieces) s.feed(p);
    EXPECT_EQ(s.inString(), c.inString) << c.what;
  }
}

}  // namespace
