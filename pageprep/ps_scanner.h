#pragma once

// Where the PostScript interpreter's scanner stands after the text it has
// been fed: in program text, in a comment, in a literal string "(...)"
// (with its nesting), in a hexadecimal string "<...>" or in an ASCII85
// string "<~...~>". Fed piece by piece, it carries its state across pieces
// and lines as the interpreter does: a string may run on over many lines, a
// comment ends at a line feed, carriage return or form feed, and a "(" in a
// hexadecimal or ASCII85 string opens nothing.

#include <cstddef>
#include <string_view>

class PsScanner {
 public:
  void feed(std::string_view text);

  /// The next character would be text of a literal string: inside "(...)"
  /// and not right after a "\" that takes it as its own.
  bool inString() const { return mode_ == Mode::kString; }

 private:
  enum class Mode { kCode, kComment, kString, kStringEscape, kAngle, kHex, kAscii85, kAscii85Tilde };
  void step(char c);

  Mode mode_ = Mode::kCode;
  std::size_t depth_ = 0;  // open parentheses of the literal string
};
