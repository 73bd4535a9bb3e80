/*
 * Checks the scanners for Class 2 modem replies. They read the remote identifier from +FCSI, the
 * hang-up code from +FHNG, and the eight session parameters from a query reply or a remote report.
 * They also cover the bit-rate choice for a fax rate and the cut of a local identifier at the
 * first quote or line end.
 */
#include "send/class2_parse.h"

#include <gtest/gtest.h>

namespace {

// Leading blanks are trimmed and control characters dropped, and 300 digits come back capped at
// 255.
TEST(Class2Parse, RemoteIdentifier) {
  struct Case {
    std::string reply, id;
  } cases[] = {
      {"\r\n+FCSI: \"REMOTE 42\"\r\n", "REMOTE 42"},
      {"\r\n+FCSI: \"  +49 30 1234\"\r\n", "+49 30 1234"},
      {"\r\n+FCSI: \"###\"\r\n", "*** UNKNOWN ***"},
      {"\r\n+FCSI:\"5551234\"\r\n", "5551234"},  // no blank: behind the colon
      {"\r\n+FCSI: \"AB\x07" "C\tD\"\r\n", "ABCD"},  // control characters dropped
      {"\r\n+FCSI: %s%n\r\n", "s%n"},
      {"\r\n+FCSI: \"" + std::string(300, '7') + "\"\r\n", std::string(255, '7')},
  };
  for (const Case& c : cases) EXPECT_EQ(scanRemoteId(c.reply.c_str()), c.id) << c.reply;
}

// When no number follows the colon, the scan returns false and leaves the caller's code untouched,
// so the -7 seed shows through. Code 0 still counts as found.
TEST(Class2Parse, HangupCode) {
  struct Case {
    const char* reply;
    bool found;
    int code;
  } cases[] = {
      {"\r\n+FHNG: 50\r\n", true, 50}, {"\r\n+FHNG:50\r\n", true, 50}, {"\r\n+FHNG: 0\r\n", true, 0},
      {"\r\n+FHNG: x\r\n", false, -7}, {"\r\n+FHNG:\r\n", false, -7},  {"\r\nOK\r\n", false, -7},
  };
  for (const Case& c : cases) {
    int code = -7;
    EXPECT_EQ(scanHangupCode(c.reply, code), c.found) << c.reply;
    EXPECT_EQ(code, c.code) << c.reply;
  }
}

// Each scan returns how many fields it read and fills only those. For "+FDIS: 1,x" one field is
// read, and the other seven keep the 9 they were seeded with. scanQueryReply takes both bare
// numbers and a "+FDCC:" prefix, and reads nothing from ERROR.
TEST(Class2Parse, SessionParameters) {
  struct Case {
    const char* reply;
    int (*scan)(const char*, SessionParms&);
    int count;
    SessionParms after;
  } cases[] = {
      {"\r\n1,5,0,2,0,0,0,0\r\n\r\nOK\r\n", scanQueryReply, 8, {1, 5, 0, 2, 0, 0, 0, 0}},
      {"\r\n+FDCC: 1,5,0\r\n", scanQueryReply, 3, {1, 5, 0, 9, 9, 9, 9, 9}},  // partial, as a scan leaves it
      {"\r\nERROR\r\n", scanQueryReply, 0, {9, 9, 9, 9, 9, 9, 9, 9}},
      {"\r\n+FDIS: 1,3,0,2,0,0,0,3\r\n", [](const char* r, SessionParms& p) { return scanRemoteReport(r, "+FDIS", p); },
       8, {1, 3, 0, 2, 0, 0, 0, 3}},
      {"\r\n+FDIS:0,5,1,1,1,1,1,1\r\n", [](const char* r, SessionParms& p) { return scanRemoteReport(r, "+FDIS", p); },
       8, {0, 5, 1, 1, 1, 1, 1, 1}},
      {"\r\n+FDIS: 1,x\r\n", [](const char* r, SessionParms& p) { return scanRemoteReport(r, "+FDIS", p); }, 1,
       {1, 9, 9, 9, 9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SessionParms p{9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(c.scan(c.reply, p), c.count) << c.reply;
    EXPECT_EQ(p, c.after) << c.reply;
  }
}

// Fax rates 11 to 15 pick the slots C2Rate2400 through C2Rate14400 in order, and the slot's text
// becomes BR: 13 picks "3" and 15 picks "5". An empty slot keeps the current BR. Any other rate
// uses C2Rate9600's value, or 2 when that slot is empty too.
TEST(Class2Parse, BitRateByFaxRate) {
  ModemCapSlots caps;
  caps[C2Rate2400] = "0";
  caps[C2Rate9600] = "3";
  caps[C2Rate14400] = "5";
  ModemCapSlots none;
  struct Case {
    const ModemCapSlots* caps;
    int faxRate, current, br;
  } cases[] = {
      {&caps, 11, 7, 0}, {&caps, 13, 7, 3}, {&caps, 15, 7, 5},
      {&caps, 12, 7, 7},   // C2Rate4800 empty: BR keeps its value
      {&caps, 14, 4, 4},   // C2Rate12000 empty
      {&caps, 7, 9, 3},    // outside 11..15: C2Rate9600
      {&none, 7, 9, 2},    // ... and without it 2
  };
  for (const Case& c : cases) EXPECT_EQ(bitRateFor(c.faxRate, *c.caps, c.current), c.br) << c.faxRate;
}

// The text is cut at the first CR, LF or double quote.
TEST(Class2Parse, IdentifierCutForQuotes) {
  EXPECT_EQ(quotableText("+1 555 0100"), "+1 555 0100");
  EXPECT_EQ(quotableText("ACME\rATS0=1&W"), "ACME");
  EXPECT_EQ(quotableText("A\"\rATH"), "A");
  EXPECT_EQ(quotableText("B\nX"), "B");
}

}  // namespace
