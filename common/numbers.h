#pragma once

// Every number taken from a command line, a file, the port or an X property
// goes through here, never bare atoi or strtol. Two readers: one for a
// number at the start of a text (the rest ignored, as atoi, strtol and
// scanf's "%d" read it), one for a text that must be a number as a whole.
// The readers of numbers differ in a few points, which the enums name.

#include <climits>
#include <cstddef>
#include <optional>
#include <string_view>

/// What may come before the digits.
enum class NumberBlanks {
  kAny,         // white space as isspace sees it (atoi, strtol, "%d")
  kSpaceOrTab,  // only ' ' and '\t'
  kNone,        // the digits (or the sign) come first
};
enum class NumberSign {
  kEither,     // one '+' or '-'
  kMinusOnly,  // one '-'
  kNone,       // digits only
};

struct LeadingNumber {
  long value = 0;         // saturated to [LONG_MIN, LONG_MAX]; 0 when no digits
  std::size_t end = 0;    // index just past the last digit; 0 when no digits
  bool digits = false;    // at least one digit was read
  bool overflow = false;  // the digits did not fit a long (value is saturated)
};

/// The decimal number at the start of `text`: blanks and a sign as the
/// rules allow, then digits up to the first non-digit.
LeadingNumber readLeadingNumber(std::string_view text, NumberBlanks blanks = NumberBlanks::kAny,
                                NumberSign sign = NumberSign::kEither);

/// `value` saturated to the int range.
inline int clampToInt(long value) {
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

/// One scanf "%d" conversion at `p`: blanks, a sign, at least one digit.
/// The value is saturated to the int range, where a scan would be
/// undefined; `p` moves past the digits. False, with `p` and `out` as they
/// were, when no number is there.
bool scanInt(const char*& p, int& out);

/// The whole of `text` as a decimal integer in [min, max] (a sign as `sign`
/// allows, no blanks, no trailing characters); none otherwise.
std::optional<long> parseBoundedLong(std::string_view text, long min, long max, NumberSign sign = NumberSign::kEither);
/// As above; none for a null `text`.
std::optional<long> parseBoundedLong(const char* text, long min, long max);
