#include "txt2ps_text.h"

ExpandedLine expandLine(std::string_view line, int tabWidth) {
  ExpandedLine out;
  out.text.reserve(line.size() + 8);
  int column = 0;
  for (char c : line) {
    if (c == '\t') {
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
  const std::size_t limit = static_cast<std::size_t>(wrapLength);
  std::string out;
  out.reserve(piece.size() + 4);
  std::string_view rest = piece;
  while (rest.size() > limit) {
    std::size_t brk = limit - 8;
    for (std::size_t p = limit - 3; p >= 1; --p) {
      if (rest[p] == ' ') {
        brk = p;
        break;
      }
    }
    out.append(rest.substr(0, brk));
    out.push_back('\n');
    rest.remove_prefix(rest[brk] == ' ' ? brk + 1 : brk);
  }
  out.append(rest);
  return out;
}
