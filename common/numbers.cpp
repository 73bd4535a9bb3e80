/*
 * Implements the number readers. readLeadingNumber does the one scan; scanInt clamps its result to
 * int, and parseBoundedLong rejects anything but a whole text that is in range.
 */
#include "numbers.h"

#include <cctype>

LeadingNumber readLeadingNumber(std::string_view text, NumberBlanks blanks, NumberSign sign) {
  LeadingNumber r;
  std::size_t i = 0;
  auto isBlank = [blanks](unsigned char c) {
    if (blanks == NumberBlanks::kAny) return std::isspace(c) != 0;
    return blanks == NumberBlanks::kSpaceOrTab && (c == ' ' || c == '\t');
  };
  while (i < text.size() && isBlank(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && ((text[i] == '+' && sign == NumberSign::kEither) ||
                          (text[i] == '-' && sign != NumberSign::kNone))) {
    negative = text[i] == '-';
    ++i;
  }
  // The magnitude is gathered in unsigned arithmetic up to LONG_MAX + 1, the
  // largest a long can take when negated.
  const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
  unsigned long magnitude = 0;
  std::size_t start = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    unsigned long digit = static_cast<unsigned long>(text[i] - '0');
    // Testing before multiplying keeps magnitude at or below limit. After overflow is set, later
    // digits still move i past them but only pin the value, so a positive text too long for a long
    // gives LONG_MAX.
    if (r.overflow || magnitude > (limit - digit) / 10) {
      r.overflow = true;
      magnitude = limit;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  // A sign with no digits after it counts as no number: end stays 0, so scanInt leaves p where it
  // was.
  if (i == start) return LeadingNumber{};
  r.digits = true;
  r.end = i;
  if (!negative) r.value = static_cast<long>(magnitude);
  else r.value = magnitude == limit ? LONG_MIN : -static_cast<long>(magnitude);
  return r;
}

bool scanInt(const char*& p, int& out) {
  LeadingNumber n = readLeadingNumber(p);
  if (!n.digits) return false;
  out = clampToInt(n.value);
  p += n.end;
  return true;
}

std::optional<long> parseBoundedLong(std::string_view text, long min, long max, NumberSign sign) {
  LeadingNumber n = readLeadingNumber(text, NumberBlanks::kNone, sign);
  // Trailing text or overflow fails, so "12a" and "99999999999999999999" both give none.
  if (!n.digits || n.overflow || n.end != text.size() || n.value < min || n.value > max) return std::nullopt;
  return n.value;
}

std::optional<long> parseBoundedLong(const char* text, long min, long max) {
  if (text == nullptr) return std::nullopt;
  return parseBoundedLong(std::string_view(text), min, max);
}
