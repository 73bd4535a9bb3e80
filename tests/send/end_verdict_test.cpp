/*
 * Checks the reading of a modem's reply and the verdicts drawn from it at the end of a page and at
 * the end of a document. replyLinesOf splits the raw reply into line texts. judgePageEnd and
 * judgeDocumentEnd each take the read result and those lines and return an EndVerdict of
 * confirmed, finalError and noCarrier. The table runs every case through both judges, and the two
 * verdicts differ only in which confirmations they accept.
 */
#include "send/end_verdict.h"

#include <gtest/gtest.h>

#include "send/reply_lines.h"

namespace {

TEST(ReplyLinesOf, TextsOfTheLines) {
  // Empty lines are dropped and trailing blanks are cut ("+FHNG: 0 " gives "+FHNG: 0"), and a last
  // piece with no line end still counts as a line ("UUU").
  EXPECT_EQ(replyLinesOf("\r\n+FPTS:1\r\n\r\n+FHNG: 0 \r\n\r\nOK\r\n"),
            (std::vector<std::string>{"+FPTS:1", "+FHNG: 0", "OK"}));
  EXPECT_EQ(replyLinesOf("\r\nUUU"), (std::vector<std::string>{"UUU"}));
  EXPECT_TRUE(replyLinesOf("").empty());
  EXPECT_TRUE(replyLinesOf("\r\n\r\n").empty());
}

// Builds n copies of one line, so a reply can fill all kMaxReplyLines without holding a result.
std::vector<std::string> many(const char* line, std::size_t n) { return std::vector<std::string>(n, line); }

// The answer to the end of a page and to the end of the document: only a
// confirmation counts; every other answer, or none, fails with its code.
TEST(EndVerdict, OnlyAConfirmationCounts) {
  // Hang-up codes 54 and 57 fail the page but confirm the document, while code 0 gives 9999 for
  // the page. "+FHNG: 308" gives 195 rather than 52, so an out-of-range code is not reduced by
  // 256.
  struct Case {
    const char* name;
    int readResult;
    std::vector<std::string> lines;
    bool pageConfirmed;
    int pageError;
    bool documentConfirmed;
    int documentError;
    bool noCarrier;
  } cases[] = {
      {"OK alone", 0, {"OK"}, true, 0, false, 171, false},
      {"good page status, OK", 0, {"+FPTS:1", "OK"}, true, 0, true, 0, false},
      {"good page status with more values", 0, {"+FPTS:1,0,0,0", "OK"}, true, 0, true, 0, false},
      {"page to send again, OK", 0, {"+FPTS:2", "OK"}, true, 0, false, 171, false},
      {"normal hang-up", 0, {"+FPTS:1", "+FHNG: 0", "OK"}, false, 9999, true, 0, false},
      {"post-page hang-up code", 0, {"+FPTS:1", "+FHNG: 54", "OK"}, false, 54, true, 0, false},
      {"post-page hang-up code, no blank", 0, {"+FHNG:57", "OK"}, false, 57, true, 0, false},
      {"other hang-up code", 0, {"+FPTS:2", "+FHNG: 50", "OK"}, false, 50, false, 50, false},
      {"hang-up without a code", 0, {"+FPTS:1", "+FHNG", "OK"}, false, 195, false, 195, false},
      {"hang-up with an unreadable code", 0, {"+FPTS:1", "+FHNG: xx", "OK"}, false, 195, false, 195, false},
      {"hang-up code out of range", 0, {"+FHNG: 256"}, false, 195, false, 195, false},
      {"hang-up code 52 plus 256", 0, {"+FHNG: 308"}, false, 195, false, 195, false},
      {"ERROR", 0, {"ERROR"}, false, 194, false, 194, false},
      {"good page status, then ERROR", 0, {"+FPTS:1", "ERROR"}, false, 194, false, 194, false},
      {"NO CARRIER", 0, {"NO CARRIER"}, false, 151, false, 151, true},
      {"another result", 0, {"+FPTS:1", "BUSY"}, false, 171, false, 171, false},
      {"silence", -1, {}, false, 9999, false, 9999, false},
      {"cut short", 4, {"+FPTS:1"}, false, 154, false, 154, false},
      {"noise without a line end", 30, {"UUUUUUUUUUUUUUUUUUUUUUUUUUUUUU"}, false, 154, false, 154, false},
      {"talks on without a result", 128, many("RING", kMaxReplyLines), false, 171, false, 171, false},
  };
  for (const Case& c : cases) {
    // Names the case in every failure below, since the expectations carry no message of their own.
    SCOPED_TRACE(c.name);
    EndVerdict page = judgePageEnd(c.readResult, c.lines);
    EXPECT_EQ(page.confirmed, c.pageConfirmed);
    EXPECT_EQ(page.finalError, c.pageError);
    EXPECT_EQ(page.noCarrier, c.noCarrier);
    EndVerdict doc = judgeDocumentEnd(c.readResult, c.lines);
    EXPECT_EQ(doc.confirmed, c.documentConfirmed);
    EXPECT_EQ(doc.finalError, c.documentError);
    EXPECT_EQ(doc.noCarrier, c.noCarrier);
    // A failure always has a reason: never a final error of 0 unconfirmed.
    EXPECT_TRUE(page.confirmed || page.finalError != 0);
    // The check holds even for silence (read result -1), where both judges return 9999 instead of
    // 0.
    EXPECT_TRUE(doc.confirmed || doc.finalError != 0);
  }
}

}  // namespace
