#pragma once

// Where the PostScript interpreter's scanner stands after the text it has
// been fed: in program text, in a comment, in a literal string "(...)"
// (with its nesting), in a hexadecimal string "<...>" or in an ASCII85
// string "<~...~>". Fed piece by piece, it carries its state across pieces
// and lines as the interpreter does: a string may run on over many lines, a
// comment ends at a line feed, carriage return or form feed, and a "(" in a
// hexadecimal or ASCII85 string opens nothing.
//
// A program may also read its own text as data (`currentfile`), and a
// binary token holds bytes of any value: where that data ends only the
// running program knows. Two common forms are followed: inline data read
// through `currentfile /ASCII85Decode filter` (it ends at "~>") or
// `currentfile /ASCIIHexDecode filter` (at ">"), outside any procedure, and
// a font's hexadecimal `currentfile eexec` section (it ends at the first
// character that is no hexadecimal digit). Anything else, and a binary
// token, leaves the scanner unsure for the rest of the text: it then
// answers that no string is open.

#include <cstddef>
#include <string>
#include <string_view>

class PsScanner {
 public:
  void feed(std::string_view text);

  /// The next character would be text of a literal string: inside "(...)"
  /// and not right after a "\" that takes it as its own.
  bool inString() const { return mode_ == Mode::kString; }

  /// Whether the text fed so far lets the scanner know where it stands.
  bool known() const { return mode_ != Mode::kUnknown; }

 private:
  enum class Mode {
    kCode,
    kComment,
    kString,
    kStringEscape,
    kAngle,
    kHex,
    kAscii85,
    kAscii85Tilde,
    kEexec,  // a font's encrypted section, hexadecimal as far as seen
    kUnknown,
  };
  // What the last words of program text began: `currentfile`, then a
  // filter's name.
  enum class Reading { kNone, kCurrentFile, kAscii85Filter, kHexFilter };
  void step(char c);
  void stepCode(char c);
  void endWord();
  void eexecByte(char c);

  Mode mode_ = Mode::kCode;
  std::size_t depth_ = 0;   // open parentheses of the literal string
  std::size_t braces_ = 0;  // open procedures "{"
  std::string word_;        // the word of program text being read
  Reading reading_ = Reading::kNone;
  int eexecDigits_ = 0;  // hexadecimal digits seen of the encrypted section
};
