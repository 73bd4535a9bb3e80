#include "line_wrap.h"

std::string wrapAtBlanks(std::string_view rest, const WrapRule& rule) {
  std::string out;
  out.reserve(rest.size() + 8);
  while (rest.size() > rule.limit) {
    std::size_t brk = rule.limit - 8;
    for (std::size_t p = rule.limit - 3; p >= 1; --p) {
      if (rule.breakChars.find(rest[p]) != std::string_view::npos) {
        brk = p;
        break;
      }
    }
    std::size_t start = rule.dropLeadingBlank && rest[0] == ' ' ? 1 : 0;
    out.append(rest.substr(start, brk - start));
    out.push_back('\n');
    rest.remove_prefix(rest[brk] == ' ' ? brk + 1 : brk);
  }
  out.append(rest);
  return out;
}
