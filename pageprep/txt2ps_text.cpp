/*
 * Expands tabs and escapes string characters for the body text, and wraps long lines through
 * wrapAtBlanks.
 */
#include "txt2ps_text.h"

#include <cassert>

#include "line_wrap.h"

ExpandedLine expandLine(std::string_view line, int tabWidth) {
  assert(tabWidth >= 1);  // the settings keep it within 1 to 16
  ExpandedLine out;
  out.text.reserve(line.size() + 8);
  int column = 0;
  for (char c : line) {
    if (c == '\t') {
      // At column 3 with width 8, five blanks bring the column to 8; escapes add no columns.
      int blanks = tabWidth - column % tabWidth;
      out.text.append(static_cast<std::size_t>(blanks), ' ');
      column += blanks;
      continue;
    }
    if (c == '(' || c == ')' || c == '\\') out.text.push_back('\\');
    out.text.push_back(c);
    ++column;
  }
  out.columns = column;
  return out;
}

std::string wrapLine(std::string_view piece, int wrapLength) {
  return wrapAtBlanks(piece, {static_cast<std::size_t>(wrapLength), " "});
}
