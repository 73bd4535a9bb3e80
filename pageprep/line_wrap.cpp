#include "line_wrap.h"

#include <cassert>

bool escapedAt(std::string_view text, std::size_t at, bool escapedBefore) {
  assert(at <= text.size());
  std::size_t run = 0;
  while (run < at && text[at - 1 - run] == '\\') ++run;
  bool odd = run % 2 == 1;
  return run == at && escapedBefore ? !odd : odd;
}

std::string wrapAtBlanks(std::string_view rest, const WrapRule& rule, bool escapedBefore) {
  assert(rule.limit >= 8);  // 80 for psescape, 20 to 250 for txt2ps
  std::string out;
  out.reserve(rest.size() + 8);
  while (rest.size() > rule.limit) {
    std::size_t brk = rule.limit - 8;
    bool found = false;
    for (std::size_t p = rule.limit - 3; p >= 1; --p) {
      // A blank or tab escaped by the "\" before it is one character of
      // the string with it: a break there would end the line in that "\",
      // which would take the string's closing parenthesis.
      if (rule.breakChars.find(rest[p]) != std::string_view::npos &&
          !(rule.keepEscapes && escapedAt(rest, p, escapedBefore))) {
        brk = p;
        found = true;
        break;
      }
    }
    // A line that ended between a "\" and a parenthesis would leave the
    // parenthesis bare, and the string would end where the text says.
    if (rule.keepEscapes && !found && escapedAt(rest, brk, escapedBefore)) --brk;
    bool dropBlank = rule.dropLeadingBlank && rest[0] == ' ' && !(rule.keepEscapes && escapedBefore);
    std::size_t start = dropBlank ? 1 : 0;
    out.append(rest.substr(start, brk - start));
    out.push_back('\n');
    rest.remove_prefix(rest[brk] == ' ' ? brk + 1 : brk);
    escapedBefore = false;  // a line end takes a "\" before it with it
  }
  out.append(rest);
  return out;
}
