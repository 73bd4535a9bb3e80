#pragma once

// Text decisions of the converter: tab expansion with PostScript string
// escapes, and the wrap pass over long lines.

#include <string>
#include <string_view>

struct ExpandedLine {
  std::string text;  // ready to stand between "(" and ")"
  int columns = 0;   // character cells it covers
};

/// Expands tabs to the next multiple of `tabWidth` and puts a "\" in front
/// of "(", ")" and "\".
ExpandedLine expandLine(std::string_view line, int tabWidth);

/// One piece of input (with its line feed, if any) cut at blanks into
/// lines of at most `wrapLength` characters, line feed counted. The break
/// is the last blank at positions wrapLength-3 down to 1 of the rest, else
/// position wrapLength-8; a blank at the break is dropped.
std::string wrapLine(std::string_view piece, int wrapLength);
