/*
 * Tests for the page-sending code: the escape doubling, the split of page data into writes no
 * larger than the modem's buffer, the status texts for each page, the rule that decides whether a
 * call counts as sent, and full runs of TransmitFax. In each TransmitFax test a CallFixture gets a
 * document of numbered pages, its Class2Dialogue is scripted to give one answer to one command,
 * and connect() runs before TransmitFax. The checks then read the result, ctx.iFinalError, the
 * status entries without their times, the pages and commands the dialogue saw, and its recorded
 * violations.
 */
#include "send/page_send.h"

#include <gtest/gtest.h>


#include "send/modem_caps.h"
#include "tests/support/session/call_fixture.h"
#include "tests/support/status_times.h"

namespace {

using namespace std::string_literals;

using Answer = Class2Dialogue::Answer;

// Three 0x10 bytes among 100 grow the data to 103, each followed by its copy. Every earlier escape
// pushes later bytes one place on, so the byte at 50 lands at 51 and 52 and the byte at 99 at 101
// and 102.
TEST(PageSend, EscapeBytesDoubledInPlace) {
  std::vector<std::uint8_t> buf(200, 0x41);
  buf[0] = buf[50] = buf[99] = 0x10;
  // Only the first 100 bytes are input; the rest of the 200-byte buffer is room to grow into.
  std::size_t n = doubleEscapes(buf.data(), 100, 0x10);
  ASSERT_EQ(n, 103u);
  std::vector<std::uint8_t> want(103, 0x41);
  want[0] = want[1] = want[51] = want[52] = want[101] = want[102] = 0x10;
  EXPECT_EQ(std::vector<std::uint8_t>(buf.begin(), buf.begin() + 103), want);
}

// An empty escape string gives -1, and with -1 even a 0x10 byte stays single, so the length is
// still 4 and the buffer is unchanged.
TEST(PageSend, NothingDoubledWithoutAnEscapeCharacter) {
  std::vector<std::uint8_t> buf = {0x00, 0x10, 0x00, 0x01, 0, 0, 0, 0};
  EXPECT_EQ(escapeByteOf(""), -1);
  EXPECT_EQ(escapeByteOf("\x10"), 0x10);
  EXPECT_EQ(doubleEscapes(buf.data(), 4, escapeByteOf("")), 4u);
  EXPECT_EQ(buf, (std::vector<std::uint8_t>{0x00, 0x10, 0x00, 0x01, 0, 0, 0, 0}));
}

TEST(PageSend, AWholeChunkOfEscapesFitsTheBuffer) {
  // The buffer holds two chunks; a chunk made only of escape bytes doubles
  // to exactly that (ASan catches a write past it).
  std::size_t chunk = chunkSizeFor(kFullPageBuffer);
  ASSERT_EQ(chunk, 230400u);
  auto buf = std::make_unique<std::uint8_t[]>(2 * chunk);
  std::fill(buf.get(), buf.get() + chunk, 0x10);
  // The worst case: every byte is an escape, so the result fills the two-chunk buffer exactly.
  EXPECT_EQ(doubleEscapes(buf.get(), chunk, 0x10), 2 * chunk);
  EXPECT_TRUE(std::all_of(buf.get(), buf.get() + 2 * chunk, [](std::uint8_t b) { return b == 0x10; }));
}

// Each case gives a total, a per-write limit and the scripted return of each write, then checks
// the lengths asked for and the outcome. A limit of 0 sends everything in one write. A short write
// of 100 out of 600 leaves 500, asked for as 256 and then 244. A write returning -1 gives the
// outcome -1, and one returning 0 gives 0; both stop the loop.
TEST(PageSend, WritesInPiecesOfTheModemBuffer) {
  struct Case {
    std::size_t n, limit;
    std::vector<ssize_t> results;  // what each write returns (-2: all it was given)
    int outcome;
    std::vector<std::size_t> asked;
  } cases[] = {
      {1000, 256, {-2, -2, -2, -2}, 1, {256, 256, 256, 232}},
      {1000, 0, {-2}, 1, {1000}},                // no limit known: one write
      {600, 256, {100, -2, -2}, 1, {256, 256, 244}},  // short writes go on behind
      {600, 256, {-2, -1}, -1, {256, 256}},      // a failure stops
      {600, 256, {-2, 0}, 0, {256, 256}},        // nothing written stops too
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data(c.n, 0x55);
    std::vector<std::size_t> asked;
    std::size_t call = 0;
    int r = writeInPieces(data.data(), c.n, c.limit, [&](const std::uint8_t*, std::size_t len) -> ssize_t {
      asked.push_back(len);
      // Calls beyond the scripted list write all they are given.
      ssize_t want = call < c.results.size() ? c.results[call] : -2;
      ++call;
      return want == -2 ? static_cast<ssize_t>(len) : want;
    });
    EXPECT_EQ(asked, c.asked) << c.n << "/" << c.limit;
    EXPECT_EQ(r, c.outcome) << c.n << "/" << c.limit;
    // The number of calls must match the expected lengths, so no write follows a failure or a
    // zero.
    EXPECT_EQ(call, c.asked.size());
  }
}

// Index 0 gives the cover-page text whatever the flag. With the flag true the printed number is
// the index plus one, so (1, true, 3) prints P:002. With it false the number is the index itself,
// so (1, false, 12) prints P:001. The cover page's sending text gives the total unpadded, while
// every other text pads it to three digits.
TEST(PageSend, PageTexts) {
  EXPECT_EQ(sendingText(0, false, 3), "SENDING Cover Page of 3 Page(s)");
  EXPECT_EQ(completedText(0, true, 3), "COMPLETED Cover Page of 003 Page(s)");
  EXPECT_EQ(sendingText(1, true, 3), "SENDING P:002 of 003 Page(s)");
  EXPECT_EQ(completedText(2, true, 3), "COMPLETED P:003 of 003 Page(s)");
  EXPECT_EQ(sendingText(1, false, 12), "SENDING P:001 of 012 Page(s)");
}

// A call is sent only when it was not stopped, it ended, and its code is 0, 52 or 57. Codes 51 and
// 58, a call that did not end, and a stopped call are all not sent.
TEST(PageSend, SentRule) {
  struct Case {
    bool stopped, ended;
    int code;
    bool sent;
  } cases[] = {
      {false, true, 0, true},   {false, true, 52, true},  {false, true, 57, true},  {false, true, 51, false},
      {false, true, 58, false}, {false, false, 0, false}, {false, false, 54, false}, {true, true, 0, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(callCountsAsSent(c.stopped, c.ended, c.code), c.sent) << c.stopped << c.ended << c.code;
}

// The status entries without their times.
std::string entriesOf(const std::string& status) {
  return withoutTrailingTimes(status, true);
}

std::string pageOf(std::size_t n, char fill) { return std::string(n, fill); }

// Entries the connection writes before any page entry. Every expected entry list for a call that
// got past the dial starts with them.
const char* const kReport =
    "STATUS: CONNECTED WITH - REMOTE 42\n"
    "STATUS: VERTICAL RESOLUTION: 196 L.P.I  \nSTATUS: SPEED: 9600  \nSTATUS: PAGE WIDTH: 1728 LENGTH unlimited  \n"
    "STATUS: COMPRESSION: 1-D modified Huffman  \nSTATUS: ERROR CORRECTION: DISABLED  \n"
    "STATUS: BINARY FILE TRANSFER: DISABLED  \nSTATUS: SCAN TIME/LINE: 10 ms  \n";

// Each case scripts a single answer and expects a result (1 for sent), a final code and the status
// entries. Answers to the dial fail before the report is written. Answers to AT+FDT, AT+FET or a
// page's end come after it, so their entries start with the report and the pages completed so far.
TEST(TransmitFax, CallOutcomes) {
  const std::string report = kReport;
  // Entries for page 1 sent and completed, with nothing after it.
  const std::string page1 = "STATUS: SENDING P:001 of 003 Page(s)\nSTATUS: COMPLETED P:001 of 003 Page(s)\n";
  std::string allPages;
  // Entries for all three pages sent and completed.
  for (const char* n : {"001", "002", "003"})
    allPages += std::string("STATUS: SENDING P:") + n + " of 003 Page(s)\nSTATUS: COMPLETED P:" + n + " of 003 Page(s)\n";
  struct Case {
    const char* name;
    std::function<void(Class2Dialogue&)> script;
    int result, code;
    std::string entries;
  } cases[] = {
      {"busy", [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"BUSY"})}); }, 0, 151,
       "STATUS: FAILED - BUSY\n"},
      {"no dial tone", [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"NO DIALTONE"})}); }, 0, 152,
       "STATUS: FAILED - NO DIALTONE\n"},
      {"no carrier", [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"+FCON", "NO CARRIER"})}); },
       0, 151, "STATUS: FAILED - NO CARRIER\n"},
      {"voice", [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"VOICE"})}); }, 0, 150,
       "STATUS: FAILED - VOICE ANSWER\n"},
      {"data modem", [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"CONNECT 2400"})}); }, 0, 153,
       "STATUS: FAILED - DATA MODEM\n"},
      {"modem error", [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"ERROR"})}); }, 0, 194, ""},
      {"hang-up before the capabilities",
       [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"+FCON", "+FHNG: 20", "OK"})}); }, 0, 20, ""},
      {"hang-up meaning busy",
       [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"+FCON", "+FHNG: 11"})}); }, 0, 151,
       "STATUS: FAILED - BUSY\n"},
      {"normal hang-up too early",
       [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::results({"+FCON", "+FHNG: 0", "OK"})}); }, 0, 9999,
       ""},
      {"silent after the dial", [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::silence()}); }, 0, 9999, ""},
      {"cut-short reply", [](Class2Dialogue& d) { d.script("ATDT", {Class2Dialogue::raw("\r\nCONN")}); }, 0, 154, ""},
      {"three unknown replies",
       [](Class2Dialogue& d) {
         // Three replies the code does not recognise end the call with 171 and no entry.
         d.script("ATDT", {Class2Dialogue::results({"NO ANSWER", "NO ANSWER", "NO ANSWER"})});
       },
       0, 171, ""},
      {"error to the start of data",
       [](Class2Dialogue& d) { d.script("AT+FDT", {Class2Dialogue::results({"ERROR"})}); }, 0, 194,
       report + "STATUS: SENDING P:001 of 003 Page(s)\n"},
      {"hang-up between pages",
       [](Class2Dialogue& d) { d.script("AT+FET=0", {Class2Dialogue::results({"+FPTS:1", "+FHNG: 52", "OK"})}); }, 0,
       52, report + page1},
      {"post-page hang-up code after the last page",
       [](Class2Dialogue& d) { d.script("AT+FET=2", {Class2Dialogue::results({"+FPTS:1", "+FHNG: 54", "OK"})}); }, 1,
       0, ""},
      // Any other outcome the modem reports after the last page is the
      // outcome of the call: not sent.
      {"other hang-up code after the last page",
       [](Class2Dialogue& d) { d.script("AT+FET=2", {Class2Dialogue::results({"+FPTS:1", "+FHNG: 50", "OK"})}); }, 0,
       50, report + allPages},
      {"hang-up code out of range after the last page",
       [](Class2Dialogue& d) { d.script("AT+FET=2", {Class2Dialogue::results({"+FPTS:1", "+FHNG: 256", "OK"})}); }, 0,
       195, report + allPages},
      {"error after the last page",
       [](Class2Dialogue& d) { d.script("AT+FET=2", {Class2Dialogue::results({"+FPTS:1", "ERROR"})}); }, 0, 194,
       report + allPages},
      // The call ends as the page's data ends: that page is not completed.
      {"hang-up as page 2 ends", [](Class2Dialogue& d) { d.endOfPageAnswer(2, {"+FHNG: 43", "OK"}); }, 0, 43,
       report + page1 + "STATUS: SENDING P:002 of 003 Page(s)\n"},
      // A page counts only when the modem confirms its end; without that
      // the call ends there, whatever the page.
      {"silence at the end of the last page",
       [](Class2Dialogue& d) { d.endOfPageAnswer(3, Class2Dialogue::silence()); }, 0, 9999,
       report + page1 + "STATUS: SENDING P:002 of 003 Page(s)\nSTATUS: COMPLETED P:002 of 003 Page(s)\n" +
           "STATUS: SENDING P:003 of 003 Page(s)\n"},
      {"a page end answered after the wait",
       [](Class2Dialogue& d) { d.endOfPageAnswer(2, Class2Dialogue::late(2500, Class2Dialogue::results({"OK"}))); },
       0, 9999, report + page1 + "STATUS: SENDING P:002 of 003 Page(s)\n"},
      {"ERROR at a page end", [](Class2Dialogue& d) { d.endOfPageAnswer(1, {"ERROR"}); }, 0, 194,
       report + "STATUS: SENDING P:001 of 003 Page(s)\n"},
      {"NO CARRIER at a page end", [](Class2Dialogue& d) { d.endOfPageAnswer(1, {"NO CARRIER"}); }, 0, 151,
       report + "STATUS: SENDING P:001 of 003 Page(s)\nSTATUS: FAILED - NO CARRIER\n"},
      // The call counts only when the modem confirms the end of the document.
      {"silence after the last page", [](Class2Dialogue& d) { d.script("AT+FET=2", {Class2Dialogue::silence()}); }, 0,
       9999, report + allPages},
      {"hang-up without a code after the last page",
       [](Class2Dialogue& d) { d.script("AT+FET=2", {Class2Dialogue::results({"+FPTS:1", "+FHNG", "OK"})}); }, 0, 195,
       report + allPages},
      {"OK without a page status after the last page",
       [](Class2Dialogue& d) { d.script("AT+FET=2", {Class2Dialogue::results({"OK"})}); }, 0, 171, report + allPages},
      // A NUL (a framing error or a break on the line) is no part of an
      // answer: the confirmation around it still confirms.
      {"NUL inside the confirmation after the last page",
       [](Class2Dialogue& d) {
         // The s suffix keeps the embedded NUL byte in the string; built from a plain char
         // pointer, the string would stop at it.
         d.script("AT+FET=2", {Class2Dialogue::raw("\r\n+FPTS:1\r\n\0\r\n+FHNG: 0\r\n\r\nOK\r\n"s)});
       },
       1, 0, ""},
      {"NUL in front of the OK to a page end",
       [](Class2Dialogue& d) { d.endOfPageAnswer(2, Class2Dialogue::raw("\r\n\0OK\r\n"s)); }, 1, 0, ""},
      {"good page status without a hang-up report",
       [](Class2Dialogue& d) { d.script("AT+FET=2", {Class2Dialogue::results({"+FPTS:1", "OK"})}); }, 1, 0, ""},
      {"resolution refused", [](Class2Dialogue& d) { d.script("AT+FDCC=1$", {Class2Dialogue::results({"ERROR"})}); },
       0, 9999, "STATUS: FAILED - NORMAL/FINE\n"},
      {"flow control refused", [](Class2Dialogue& d) { d.script("AT&K4", {Class2Dialogue::results({"ERROR"})}); }, 0,
       9999, "STATUS: FAILED - MODEM Flow Control Setting\n"},
      {"class refused", [](Class2Dialogue& d) { d.script("AT+FCLASS=2", {Class2Dialogue::results({"ERROR"})}); }, 0,
       167, ""},
  };
  // Each case starts from a fresh fixture with three 2000-byte pages numbered 1 to 3.
  for (const Case& c : cases) {
    CallFixture f;
    f.document({{pageOf(2000, 'a'), 1}, {pageOf(2000, 'b'), 2}, {pageOf(2000, 'c'), 3}});
    c.script(*f.dialogue);
    f.connect();
    EXPECT_EQ(TransmitFax(f.ctx), c.result) << c.name;
    EXPECT_EQ(f.ctx.iFinalError, c.code) << c.name;
    std::string entries = entriesOf(f.status());
    // A sent call is checked by its count of pages and the pages the dialogue took. The entries
    // are compared only for calls that were not sent.
    if (c.result == 1) {
      EXPECT_EQ(f.ctx.iPagesSent, 3) << c.name;
      EXPECT_EQ(f.dialogue->pages().size(), 3u) << c.name;
    } else {
      EXPECT_EQ(entries, c.entries) << c.name;
    }
    EXPECT_TRUE(f.dialogue->violations().empty()) << c.name;
  }
}

// Page 1 is 400000 bytes, more than one 230400-byte chunk, so the write fails while page data is
// still going out.
TEST(TransmitFax, PageDataThatCannotBeWritten) {
  // The modem stops the flow for good, or the line dies, in the middle of
  // a page too long for the port's buffers: the page is ended, the loop
  // stops, and the failed write stays the reason.
  struct Case {
    const char* name;
    std::function<void(Class2Dialogue&)> knob;
  } cases[] = {
      {"XOFF and never XON", [](Class2Dialogue& d) { d.xoffAfter(1, 3000); }},
      {"line dies", [](Class2Dialogue& d) { d.closeAfter(1, 3000); }},
  };
  for (const Case& c : cases) {
    CallFixture f;
    f.document({{pageOf(400000, 'a'), 1}, {pageOf(100, 'b'), 2}});
    c.knob(*f.dialogue);
    f.connect();
    EXPECT_EQ(TransmitFax(f.ctx), 0) << c.name;
    EXPECT_EQ(f.ctx.iFinalError, 9999) << c.name;
    // The page did not go out whole: it is neither counted nor reported
    // completed.
    EXPECT_EQ(f.ctx.iPagesSent, 0) << c.name;
    EXPECT_EQ(entriesOf(f.status()).find("COMPLETED"), std::string::npos) << c.name;
    // The dialogue saw only part of page 1, and records no page in pages().
    EXPECT_LT(f.dialogue->partialPage().size(), 400000u) << c.name;
    EXPECT_TRUE(f.dialogue->pages().empty()) << c.name;
  }
}

// The third page is 240000 escape bytes, longer than a 230400-byte chunk, so doubled escapes sit
// on both sides of the chunk's end.
TEST(TransmitFax, PagesArriveWholeAndEndedInOrder) {
  CallFixture f;
  // A cover page, a page with escape bytes, and a page longer than one
  // chunk whose escape bytes sit across the chunk's end.
  std::string cover = "cover\x10page";
  std::string escapes(1000, 'x');
  escapes[0] = escapes[500] = escapes[999] = 0x10;
  std::string big(240000, 0x10);
  f.document({{cover, 0}, {escapes, 1}, {big, 2}});
  f.connect();
  EXPECT_EQ(TransmitFax(f.ctx), 1);
  EXPECT_EQ(f.ctx.iFinalError, 0);
  // The pages the dialogue holds equal the input byte for byte, escapes included.
  EXPECT_EQ(f.dialogue->pages(), (std::vector<std::string>{cover, escapes, big}));
  // Setup and the AT&K4 flow-control command come once before the dial. Each page then has its
  // AT+FDT, followed by AT+FET=0 between pages and AT+FET=2 after the last.
  EXPECT_EQ(f.commands(),
            "AT+FCLASS=2\nAT+FBOR=0\nAT+FDCC?\nAT+FDCC=1,3\nAT+FLID?\nAT+FLID=\"+1 555 0100\"\nAT+FDCC=1\nAT&K4\n"
            "ATDT5550100\nAT+FDT\nAT+FET=0\nAT+FDT\nAT+FET=0\nAT+FDT\nAT+FET=2\n");
  // The cover page is page 0. The two pages after it print as P:002 and P:003 of 003.
  EXPECT_EQ(entriesOf(f.status()), std::string(kReport) +
                                       "STATUS: SENDING Cover Page of 3 Page(s)\n"
                                       "STATUS: COMPLETED Cover Page of 003 Page(s)\n"
                                       "STATUS: SENDING P:002 of 003 Page(s)\n"
                                       "STATUS: COMPLETED P:002 of 003 Page(s)\n"
                                       "STATUS: SENDING P:003 of 003 Page(s)\n"
                                       "STATUS: COMPLETED P:003 of 003 Page(s)\n");
  EXPECT_TRUE(f.dialogue->violations().empty());
}

// With handshake 0 the flow-control command is AT&K3. It goes once before the dial and again after
// each page's data, before that page's AT+FET, never while data is flowing.
TEST(TransmitFax, HardwareFlowControlIsSwitchedOnlyInCommandMode) {
  CallFixture f;
  f.ctx.settings.handshake = 0;
  f.document({{pageOf(700, 'a'), 1}, {pageOf(300, 'b'), 2}});
  f.connect();
  EXPECT_EQ(TransmitFax(f.ctx), 1);
  EXPECT_EQ(f.dialogue->pages(), (std::vector<std::string>{pageOf(700, 'a'), pageOf(300, 'b')}));
  EXPECT_EQ(f.commands(),
            "AT+FCLASS=2\nAT+FBOR=0\nAT+FDCC?\nAT+FDCC=1,3\nAT+FLID?\nAT+FLID=\"+1 555 0100\"\nAT+FDCC=1\nAT&K3\n"
            "ATDT5550100\nAT+FDT\nAT&K3\nAT+FET=0\nAT+FDT\nAT&K3\nAT+FET=2\n");
}

TEST(TransmitFax, BinaryDocumentSetUpWithAllParameters) {
  CallFixture f;
  // The third argument marks the document as binary, which sets ctx.is_binary.
  f.document({{pageOf(100, 'a'), 1}}, -1, true);
  f.connect();
  EXPECT_EQ(TransmitFax(f.ctx), 1);
  EXPECT_TRUE(f.ctx.is_binary);
  std::string cmds = f.commands();
  // The query gave 1,5,0,2,0,0,0,0; BR 3 from C2Rate9600, DF 2 and BF 1.
  EXPECT_NE(cmds.find("AT+FDCC?\nAT+FDCC=1,3,0,2,2,0,1,0\n"), std::string::npos) << cmds;
  EXPECT_NE(cmds.find("AT&K4\nATDT5550100\n"), std::string::npos) << cmds;
  // The full parameter set is sent again after the AT+FLID setting, whose value ends in a quote,
  // and before AT&K4.
  EXPECT_NE(cmds.find("\"\nAT+FDCC=1,3,0,2,2,0,1,0\nAT&K4\n"), std::string::npos) << cmds;
}

TEST(TransmitFax, DocumentEndingEarly) {
  // Two shared files: two whole pages, and one page longer than a chunk.
  const std::string twoPages = faxFileOf({{pageOf(500, 'a'), 1}, {pageOf(700, 'b'), 2}});
  const std::string longPage = faxFileOf({{pageOf(300000, 'a'), 1}});
  struct Case {
    const char* name;
    std::string file;
    int result, code;
    std::size_t pages;  // pages the modem saw ended, whole or not
    const char* lastCommand;
    int completed;  // pages counted and reported COMPLETED
  } cases[] = {
      // The file ends inside page 1 of 2: the page is ended only to bring
      // the modem back to commands; no page punctuation follows.
      {"cut mid-page", faxFileOf({{pageOf(5000, 'a'), 1}}, 2).substr(0, 64 + 1000), 0, kPageDataCut, 1, "AT+FDT", 0},
      // The last page is cut 200 bytes short: not completed, not sent.
      {"cut in the last page", twoPages.substr(0, twoPages.size() - 200), 0, kPageDataCut, 2, "AT+FDT", 1},
      // Cut after a whole chunk of a long page went out.
      {"cut after the first chunk", longPage.substr(0, 64 + 250000), 0, kPageDataCut, 1, "AT+FDT", 0},
      // The second header is missing altogether.
      {"missing header", faxFileOf({{pageOf(500, 'a'), 1}}, 2), 0, 9999, 1, "AT+FET=2", 1},
      // Page 2 of 3 holds no data: the document ends after page 1, not sent.
      {"0-length middle page", faxFileOf({{pageOf(500, 'a'), 1}, {"", 2}, {pageOf(500, 'c'), 3}}), 0,
       kDocumentEndsEarly, 1, "AT+FET=2", 1},
      // Pages announced, the first holds no data: no call at all.
      {"0-length first page of 2", faxFileOf({{"", 1}, {pageOf(500, 'b'), 2}}), 0, kDocumentEndsEarly, 0, "", 0},
      // No page at all: nothing to send, the call counts as sent.
      {"no pages", faxFileOf({{"", 1}}, 0), 1, 0, 0, "ATDT5550100", 0},
  };
  for (const Case& c : cases) {
    CallFixture f;
    f.dir.write("job1", c.file);
    f.connect();
    EXPECT_EQ(TransmitFax(f.ctx), c.result) << c.name;
    EXPECT_EQ(f.ctx.iFinalError, c.code) << c.name;
    EXPECT_EQ(f.dialogue->pages().size(), c.pages) << c.name;
    // lastCommand is checked by its argument coming back unchanged. An empty string goes with the
    // case where no call is made.
    EXPECT_EQ(f.lastCommand(c.lastCommand), c.lastCommand) << c.name;
    EXPECT_EQ(f.ctx.iPagesSent, c.completed) << c.name;
    std::string entries = entriesOf(f.status());
    int completed = 0;
    // Counts every COMPLETED entry, which must equal iPagesSent.
    for (std::size_t at = entries.find("COMPLETED"); at != std::string::npos; at = entries.find("COMPLETED", at + 1))
      ++completed;
    EXPECT_EQ(completed, c.completed) << c.name << "\n" << entries;
    EXPECT_TRUE(f.dialogue->violations().empty()) << c.name;
  }
}

// Each case corrupts a one-page job. The call must fail with 9999, clear bContinueDialing and
// write exactly one FAILED entry.
TEST(TransmitFax, RefusesWhatItMustNotSend) {
  struct Case {
    const char* name;
    std::function<void(CallFixture&)> setup;
    int code;
    bool continueDialing;
    const char* entry;
  } cases[] = {
      {"number with a command in it", [](CallFixture& f) { f.ctx.settings.numbers = {"555\rATS0=1"}; }, 9999, false,
       "STATUS: FAILED - DIALING 555 ATS0=1\n"},
      {"data file replaced by a link",
       [](CallFixture& f) {
         // The link's target is a well-formed fax file, so the refusal comes from the link alone.
         std::string target = f.dir.write("other", faxFileOf({{"x", 1}}));
         ::unlink(f.ctx.settings.sendFile.c_str());
         (void)::symlink(target.c_str(), f.ctx.settings.sendFile.c_str());
       },
       9999, false, "STATUS: FAILED - FAX FILE OPEN\n"},
  };
  for (const Case& c : cases) {
    CallFixture f;
    f.document({{"page", 1}});
    c.setup(f);
    f.connect();
    EXPECT_EQ(TransmitFax(f.ctx), 0) << c.name;
    EXPECT_EQ(f.ctx.iFinalError, c.code) << c.name;
    EXPECT_EQ(f.ctx.bContinueDialing, c.continueDialing) << c.name;
    EXPECT_EQ(entriesOf(f.status()), c.entry) << c.name;
    // No command carrying the number's embedded ATS0 ever reaches the modem. The entry shows the
    // carriage return as a space.
    for (const auto& cmd : f.sim->commands()) EXPECT_EQ(cmd.text.find("ATS0"), std::string::npos) << c.name;
    EXPECT_TRUE(f.sim->violations().empty()) << c.name;
  }
}

}  // namespace
