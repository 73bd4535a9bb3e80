/*
 * Tabulates readLeadingNumber under each blank and sign policy, reporting the value, end offset,
 * whether digits were seen and whether the value saturated. It then checks clampToInt, scanInt's
 * scanf-like advance, and parseBoundedLong, which accepts only a whole text within a range.
 */
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using B = NumberBlanks;
using S = NumberSign;

// end is the offset just past the last character consumed, or 0 when no number was read.
struct LeadingCase {
  const char* text;
  B blanks;
  S sign;
  long value;
  std::size_t end;
  bool digits;
  bool overflow;
};

TEST(ReadLeadingNumber, AsEachReaderTakesIt) {
  const LeadingCase cases[] = {
      {"", B::kAny, S::kEither, 0, 0, false, false},                  // no number reads as 0
      {"   ", B::kAny, S::kEither, 0, 0, false, false},               // blanks only
      {"x12", B::kAny, S::kEither, 0, 0, false, false},               // text first
      {"-", B::kAny, S::kEither, 0, 0, false, false},                 // a sign alone is no number
      {"+ 5", B::kAny, S::kEither, 0, 0, false, false},               // no blank after the sign
      {"42", B::kAny, S::kEither, 42, 2, true, false},
      {"42abc", B::kAny, S::kEither, 42, 2, true, false},             // the rest is ignored
      {" \t\n\v\f\r-7,", B::kAny, S::kEither, -7, 8, true, false},    // every isspace blank
      {"+007", B::kAny, S::kEither, 7, 4, true, false},
      {"9223372036854775807", B::kAny, S::kEither, LONG_MAX, 19, true, false},
      {"9223372036854775808", B::kAny, S::kEither, LONG_MAX, 19, true, true},  // saturates
      {"99999999999999999999999x", B::kAny, S::kEither, LONG_MAX, 23, true, true},
      {"-9223372036854775808", B::kAny, S::kEither, LONG_MIN, 20, true, false},
      {"-9223372036854775809", B::kAny, S::kEither, LONG_MIN, 20, true, true},
      {" \t5", B::kSpaceOrTab, S::kEither, 5, 3, true, false},
      {"\n5", B::kSpaceOrTab, S::kEither, 0, 0, false, false},        // a line end is no blank here
      {" 5", B::kNone, S::kEither, 0, 0, false, false},
      {"-5", B::kNone, S::kMinusOnly, -5, 2, true, false},
      {"+5", B::kNone, S::kMinusOnly, 0, 0, false, false},            // no plus sign
      {"-5", B::kNone, S::kNone, 0, 0, false, false},                 // digits only
      {"5.1", B::kNone, S::kNone, 5, 1, true, false},
  };
  // Saturation does not stop consumption. The 23-digit case ends at offset 23 with LONG_MAX, and
  // with kAny the six isspace blanks before -7 put end at 8.
  for (const LeadingCase& c : cases) {
    LeadingNumber n = readLeadingNumber(c.text, c.blanks, c.sign);
    EXPECT_EQ(n.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(n.end, c.end) << '"' << c.text << '"';
    EXPECT_EQ(n.digits, c.digits) << '"' << c.text << '"';
    EXPECT_EQ(n.overflow, c.overflow) << '"' << c.text << '"';
  }
}

TEST(ReadLeadingNumber, StopsAtAnEmbeddedNul) {
  // The string holds 4 bytes, but reading stops at the NUL at index 2.
  LeadingNumber n = readLeadingNumber(std::string("12\0003", 4));
  EXPECT_EQ(n.value, 12);
  EXPECT_EQ(n.end, 2u);
}

// Values outside int range clamp to the nearer limit, and values inside pass unchanged.
TEST(ClampToInt, Saturates) {
  EXPECT_EQ(clampToInt(LONG_MAX), INT_MAX);
  EXPECT_EQ(clampToInt(LONG_MIN), INT_MIN);
  EXPECT_EQ(clampToInt(static_cast<long>(INT_MAX) + 1), INT_MAX);
  EXPECT_EQ(clampToInt(-12), -12);
}

TEST(ScanInt, AsScanfPercentD) {
  struct Case {
    const char* text;
    bool found;
    int value;
    std::size_t used;
  };
  // used is how far scanInt advances p, past blanks, sign and digits, so " -12,5" moves 4 and
  // stops at the comma. On failure, p and out stay put, which out keeping 77 shows.
  const Case cases[] = {
      {" -12,5", true, -12, 4},
      {"+3", true, 3, 2},
      {"99999999999", true, INT_MAX, 11},  // saturated, not wrapped
      {"-99999999999", true, INT_MIN, 12},
      {"  ,5", false, 77, 0},               // no number: nothing moves
      {"-", false, 77, 0},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    int out = 77;
    EXPECT_EQ(scanInt(p, out), c.found) << c.text;
    EXPECT_EQ(out, c.value) << c.text;
    EXPECT_EQ(static_cast<std::size_t>(p - c.text), c.used) << c.text;
  }
}

// want is nullopt when the text is rejected.
struct BoundedCase {
  const char* text;
  long min;
  long max;
  std::optional<long> want;
};

TEST(ParseBoundedLong, WholeTextInRange) {
  const BoundedCase cases[] = {
      {"0", 0, 10, 0},
      {"10", 0, 10, 10},
      {"11", 0, 10, std::nullopt},                // above the range
      {"-1", 0, 10, std::nullopt},                // below the range
      {"+7", 0, 10, 7},
      {"-0", 0, 10, 0},
      {"", 0, 10, std::nullopt},
      {"+", 0, 10, std::nullopt},
      {" 7", 0, 10, std::nullopt},                // no leading blank
      {"7 ", 0, 10, std::nullopt},                // no trailing text
      {"7\n", 0, 10, std::nullopt},
      {"0x7", 0, 10, std::nullopt},
      {"9223372036854775807", 0, LONG_MAX, LONG_MAX},
      {"9223372036854775808", 0, LONG_MAX, std::nullopt},  // too large even saturated
      {"-9223372036854775808", LONG_MIN, 0, LONG_MIN},
      {"-9223372036854775809", LONG_MIN, 0, std::nullopt},
  };
  // Unlike readLeadingNumber, any blank, trailing character or overflow rejects the text.
  // LONG_MAX+1 would saturate to LONG_MAX and fall in range, yet it is refused.
  for (const BoundedCase& c : cases) EXPECT_EQ(parseBoundedLong(c.text, c.min, c.max), c.want) << '"' << c.text << '"';
  // A null pointer is rejected rather than read.
  EXPECT_EQ(parseBoundedLong(nullptr, 0, 10), std::nullopt);
}

TEST(ParseBoundedLong, SignAsTheReaderAllows) {
  EXPECT_EQ(parseBoundedLong(std::string_view("-3"), -5, 5, NumberSign::kMinusOnly), -3);
  EXPECT_EQ(parseBoundedLong(std::string_view("+3"), -5, 5, NumberSign::kMinusOnly), std::nullopt);
  // With kNone no sign is accepted, not even for -0.
  EXPECT_EQ(parseBoundedLong(std::string_view("-0"), 0, 5, NumberSign::kNone), std::nullopt);
  EXPECT_EQ(parseBoundedLong(std::string_view("3"), 0, 5, NumberSign::kNone), 3);
  // A text cut out of a longer one is judged by its own length.
  EXPECT_EQ(parseBoundedLong(std::string_view("34", 1), 0, 5), 3);
  // An embedded NUL inside the length counts as trailing text and rejects it.
  EXPECT_EQ(parseBoundedLong(std::string_view("3\0", 2), 0, 5), std::nullopt);
}

}  // namespace
