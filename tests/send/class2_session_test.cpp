/*
 * Drives the Class 2 send path through a pseudo-terminal. rcvChkFaxRsp reads and judges replies
 * already waiting on the port. setMdmFaxSend runs the whole set-up dialogue against the scripted
 * modem of CallFixture. Every case checks the return value and iFinalError, and also checks either
 * the status file entries or the commands written and the resulting CURRENT parameters. In both
 * kinds of case, dropStaleInput must then find no reply left half-read.
 */
#include "send/class2_session.h"

#include <gtest/gtest.h>


#include "send/port.h"
#include "send/reply_lines.h"
#include "tests/support/modem/pty_pair.h"
#include "tests/support/session/call_fixture.h"
#include "tests/support/status_times.h"

namespace {

// Each result gets CR LF on both sides, as a modem frames it: framed({"OK"}) is "\r\nOK\r\n".
std::string framed(std::initializer_list<const char*> results) {
  std::string out;
  for (const char* r : results) out += std::string("\r\n") + r + "\r\n";
  return out;
}

// The commands of a whole set-up: class, bit order, capabilities asked and
// set, identifier asked and set.
std::string setUpCommands(const char* bitOrder, const char* capabilities, const char* identifier) {
  // Every command ends in a line feed, which lets the session test cut off the last one;
  // "AT+FBOR=" and "AT+FDCC=" take their values from the arguments.
  return std::string("AT+FCLASS=2\nAT+FBOR=") + bitOrder + "\nAT+FDCC?\nAT+FDCC=" + capabilities +
         "\nAT+FLID?\nAT+FLID=\"" + identifier + "\"\n";
}

// Status entries end in times that change from run to run; stripping them lets whole files
// compare.
std::string withoutTimes(const std::string& status) {
  return withoutTrailingTimes(status);
}

// Replies waiting on the port before the call; the judgement of them.
TEST(RcvChkFaxRsp, JudgesTheReplies) {
  // result is what rcvChkFaxRsp returns, code the iFinalError it leaves, and entries the status
  // file text once its times are stripped.
  struct Case {
    const char* name;
    std::string replies;
    int result, code;
    const char* entries;
    const char* logged = nullptr;  // with a debug log at level 5: a text it holds
    const char* echo = "";         // the command just written
  };
  std::string rings;
  // Two more RING lines than kMaxReplyLines go past the bound on the lines of one reply. The
  // reader therefore gives up with 171 before it ever reaches the final OK.
  for (std::size_t i = 0; i < kMaxReplyLines + 2; ++i) rings += framed({"RING"});
  // The entries of the capabilities "1,3,0,2,0,0,0,0".
  const char* const kFineReport =
      "STATUS: VERTICAL RESOLUTION: 196 L.P.I  \nSTATUS: SPEED: 9600  \nSTATUS: PAGE WIDTH: 1728 LENGTH unlimited  \n"
      "STATUS: COMPRESSION: 1-D modified Huffman  \nSTATUS: ERROR CORRECTION: DISABLED  \n"
      "STATUS: BINARY FILE TRANSFER: DISABLED  \nSTATUS: SCAN TIME/LINE: 0 ms  \n";
  // Codes the table pins down: 194 for ERROR, 151 for BUSY or NO CARRIER, 152 for no dial tone,
  // 150 for a voice answer, 153 for CONNECT with a speed, and 154 for a reply cut short. A hang-up
  // code that is unreadable or outside 0 to 255 gives 195, and three unknown lines give 171. An
  // unknown line followed by OK still returns 1 but leaves 171. +FDIS fields map to entries as the
  // remote case shows: 0 is 98 L.P.I, 5 is 14400, and a scan time of 4 is 20 ms.
  const std::vector<Case> cases = {
      {"OK", framed({"OK"}), 1, 0, ""},
      {"CONNECT", framed({"CONNECT"}), 1, 0, ""},
      {"ERROR", framed({"ERROR"}), 0, 194, ""},
      {"busy", framed({"BUSY"}), 0, 151, "STATUS: FAILED - BUSY\n"},
      {"no carrier", framed({"NO CARRIER"}), 0, 151, "STATUS: FAILED - NO CARRIER\n"},
      {"no dial tone", framed({"NO DIALTONE"}), 0, 152, "STATUS: FAILED - NO DIALTONE\n"},
      {"voice", framed({"VOICE"}), 0, 150, "STATUS: FAILED - VOICE ANSWER\n"},
      {"data modem", framed({"CONNECT 9600"}), 0, 153, "STATUS: FAILED - DATA MODEM\n"},
      {"hang-up", framed({"+FHNG: 50"}), 0, 50, ""},
      {"hang-up without a blank", framed({"+FHNG:50"}), 0, 50, ""},
      // A report without a readable code still ended the call.
      {"hang-up without a number", framed({"+FHNG: x"}), 0, 195, ""},
      {"hang-up without a code", framed({"+FHNG", "OK"}), 0, 195, ""},
      // The echo of the command just written is no reply, and costs no try.
      {"echo, then OK", "AT+FET=0\r" + framed({"+FPTS:1", "OK"}), 1, 0, "", nullptr, "AT+FET=0"},
      {"echo of the dial, then the call", "ATDT5550100\r" + framed({"NO ANSWER", "HELLO", "+FCON", "OK"}), 1, 171, "",
       nullptr, "ATDT5550100"},
      {"another command is no echo", "AT+FET=2\r" + framed({"NO ANSWER", "HELLO"}), 0, 171, "", nullptr, "AT+FET=0"},
      // A line that talks on without deciding is bounded as one reply is.
      {"RING after RING", rings + framed({"OK"}), 0, 171, ""},
      {"three unknown replies", framed({"NO ANSWER", "HELLO", "WHAT"}), 0, 171, ""},
      {"a connection report renews the tries", framed({"NO ANSWER", "+FCON", "HELLO", "WHAT", "OK"}), 1, 171, ""},
      {"unknown, then OK", framed({"NO ANSWER", "OK"}), 1, 171, ""},
      {"page transfer status costs no try", framed({"+FPTS:1", "RING", "+FPTS:1", "RING", "OK"}), 1, 0, ""},
      {"the called station", framed({"+FCSI: \"  +49 30 1234\"", "OK"}), 1, 0,
       "STATUS: CONNECTED WITH - +49 30 1234\n"},
      {"the remote capabilities",
       framed({"+FCON", "+FCSI: \"REMOTE 42\"", "+FDIS: 0,5,1,1,1,1,1,4", "OK"}), 1, 0,
       "STATUS: CONNECTED WITH - REMOTE 42\nSTATUS: VERTICAL RESOLUTION: 98 L.P.I  \nSTATUS: SPEED: 14400  \n"
       "STATUS: PAGE WIDTH: 2048 LENGTH B4 364mm  \nSTATUS: COMPRESSION: 2-D modified Read  \n"
       "STATUS: ERROR CORRECTION: ECM, 64 bytes/frame  \nSTATUS: BINARY FILE TRANSFER: ENABLED  \n"
       "STATUS: SCAN TIME/LINE: 20 ms  \n"},
      // The reply goes on behind the capabilities: its result decides.
      {"capabilities, then a hang-up", framed({"+FDIS: 1,3,0,2,0,0,0,0", "+FHNG: 50", "OK"}), 0, 50, kFineReport},
      {"capabilities, then nothing", framed({"+FDIS: 1,3,0,2,0,0,0,0"}), 1, 0, kFineReport},
      {"XON in front of CONNECT", "\x11" + framed({"CONNECT"}), 1, 0, ""},
      {"XON alone is no reply", "\x11", 0, 0, ""},
      {"hang-up code out of range", framed({"+FHNG: 256", "OK"}), 0, 195, ""},
      {"negative hang-up code", framed({"+FHNG: -1", "OK"}), 0, 195, ""},
      {"a reply cut short", "\r\nCONN", 0, 154, ""},
      {"silence", "", 0, 0, ""},
      // Unknown three times over; the text reaches the log only as text.
      {"a format in the reply", framed({"%s%s%s%n", "%s%s%s%n", "%s%s%s%n"}), 0, 171, "",
       "CMD_NONE <** : just get next command\r\n%s%s%s%n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPair pty;
    TestDir dir;
    SenderContext ctx;
    // Starting at 77 shows that the call always writes iFinalError, even when only silence is
    // waiting and it ends at 0.
    ctx.iFinalError = 77;
    // Non-blocking, so reading past the waiting replies returns at once instead of hanging the
    // test.
    ctx.iPortIO = ::open(pty.slave.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ctx.settings.handshake = 1;
    ctx.port.settingsValid = false;
    // With settingsValid false, setMdmData sets the line up anew before any reply is sent to it.
    ASSERT_EQ(setMdmData(ctx, -1), 1);
    ctx.statusFd = ::open(dir.file("status").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The log is opened, at level 5, only for the case that looks in it.
    if (c.logged != nullptr) {
      ctx.fileErrorLog = ::open(dir.file("log").c_str(), O_WRONLY | O_CREAT, 0644);
      ctx.iDebugLevel = 5;
    }
    // The reader skips a line equal to this command as its echo; any other command text counts as
    // an unknown reply.
    ctx.port.echo = c.echo;
    pty.send(c.replies);
    EXPECT_EQ(rcvChkFaxRsp(ctx, 1), c.result);
    EXPECT_EQ(ctx.iFinalError, c.code);
    // Every reply read was read whole: the OK behind a hang-up too (all
    // but what follows a modem that talks on).
    int unread = dropStaleInput(ctx);
    // The RING case stops at the bound and leaves its last lines unread on purpose, so only the
    // other cases must drain the port completely.
    if (c.replies != rings + framed({"OK"})) {
      EXPECT_EQ(unread, 0);
    }
    std::ifstream in(dir.file("status"));
    EXPECT_EQ(withoutTimes(std::string(std::istreambuf_iterator<char>(in), {})), c.entries);
    if (c.logged != nullptr) {
      std::ifstream log(dir.file("log"));
      std::string text(std::istreambuf_iterator<char>(log), {});
      EXPECT_NE(text.find(c.logged), std::string::npos) << text;
      ::close(ctx.fileErrorLog);
    }
    ::close(ctx.statusFd);
    CloseComPort(ctx);
  }
}

// Each case's setup changes the fixture before the modem connects. When the modem refuses a step,
// the dialogue stops at that command with its own code: 167 for the class, 168 for the bit order,
// 169 for the identifier query. CURRENT then holds whatever was set by that point, all zeros
// before the capabilities are set.
TEST(SetMdmFaxSend, Dialogue) {
  struct Case {
    const char* name;
    std::function<void(CallFixture&)> setup;
    int result, code;
    std::string commands;
    SessionParms current;
  };
  const std::vector<Case> cases = {
      {"normal set-up", [](CallFixture&) {}, 1, 0, setUpCommands("0", "1,3", "+1 555 0100"), {1, 3, 0, 2, 0, 0, 0, 0}},
      {"query unanswered: the previous values stay",
       [](CallFixture& f) {
         // Preset values show which fields survive an unanswered query: the set command supplies
         // only the first two, so the other six stay 1.
         f.ctx.CURRENT = {0, 4, 1, 1, 1, 1, 1, 1};
         // The scripted modem answers the command starting with this text with ERROR instead of
         // its usual reply.
         f.dialogue->script("AT+FDCC?", {Class2Dialogue::results({"ERROR"})});
       },
       1, 0, setUpCommands("0", "1,3", "+1 555 0100"), {1, 3, 1, 1, 1, 1, 1, 1}},
      {"no rate capability: BR from the query",
       [](CallFixture& f) {
         f.ctx.settings.faxRate = 15;
         // With fax rate 15 and an empty C2Rate14400 slot, BR keeps the 5 read by the query.
         f.ctx.ModemCaps[C2Rate14400].clear();
       },
       1, 0, setUpCommands("0", "1,5", "+1 555 0100"), {1, 5, 0, 2, 0, 0, 0, 0}},
      {"unknown rate code without C2Rate9600",
       [](CallFixture& f) {
         f.ctx.settings.faxRate = 7;
         // Rate 7 lies outside 11 to 15, and with C2Rate9600 empty, bitRateFor falls back to 2.
         f.ctx.ModemCaps[C2Rate9600].clear();
       },
       1, 0, setUpCommands("0", "1,2", "+1 555 0100"), {1, 2, 0, 2, 0, 0, 0, 0}},
      {"bit order outside 0 and 1, normal resolution",
       [](CallFixture& f) {
         f.ctx.settings.outBitOrder = 5;
         f.ctx.settings.resolution = 0;
       },
       1, 0, setUpCommands("0", "0,3", "+1 555 0100"), {0, 3, 0, 2, 0, 0, 0, 0}},
      {"bit order 1", [](CallFixture& f) { f.ctx.settings.outBitOrder = 1; }, 1, 0,
       setUpCommands("1", "1,3", "+1 555 0100"), {1, 3, 0, 2, 0, 0, 0, 0}},
      {"no identifier: the built-in one", [](CallFixture& f) { f.ctx.settings.sLocalID.clear(); }, 1, 0,
       setUpCommands("0", "1,3", "+00 000 000 00000000"), {1, 3, 0, 2, 0, 0, 0, 0}},
      {"identifier with a command behind a CR", [](CallFixture& f) { f.ctx.settings.sLocalID = "ACME\rATS0=1&W"; },
       1, 0, setUpCommands("0", "1,3", "ACME"), {1, 3, 0, 2, 0, 0, 0, 0}},
      {"binary document", [](CallFixture& f) { f.ctx.is_binary = true; }, 1, 0,
       setUpCommands("0", "1,3,0,2,2,0,1,0", "+1 555 0100"), {1, 3, 0, 2, 2, 0, 1, 0}},
      // The identifier the modem keeps, 20 characters long, comes back whole
      // to the query, and no answer falls one behind.
      {"modem holding a 20-character identifier",
       [](CallFixture& f) { f.dialogue->setLocalId("+00 000 000 00000000"); }, 1, 0,
       setUpCommands("0", "1,3", "+1 555 0100"), {1, 3, 0, 2, 0, 0, 0, 0}},
      {"identifier of 20 characters set and asked again",
       [](CallFixture& f) {
         f.ctx.settings.sLocalID = "+49 30 1234 56789012";
         f.dialogue->setLocalId("+49 30 1234 56789012");
       },
       1, 0, setUpCommands("0", "1,3", "+49 30 1234 56789012"), {1, 3, 0, 2, 0, 0, 0, 0}},
      {"capabilities named in the answer",
       [](CallFixture& f) {
         // The query answer carries the "+FDCC:" prefix; the set command still sends VR and BR as
         // "1,3".
         f.dialogue->script("AT+FDCC?", {Class2Dialogue::raw("\r\n+FDCC: 1,5,0,2,0,0,0,0\r\n\r\nOK\r\n")});
       },
       1, 0, setUpCommands("0", "1,3", "+1 555 0100"), {1, 3, 0, 2, 0, 0, 0, 0}},
      {"class refused", [](CallFixture& f) { f.dialogue->script("AT+FCLASS=2", {Class2Dialogue::results({"ERROR"})}); },
       0, 167, "AT+FCLASS=2\n", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"bit order refused", [](CallFixture& f) { f.dialogue->script("AT+FBOR=", {Class2Dialogue::results({"ERROR"})}); },
       0, 168, "AT+FCLASS=2\nAT+FBOR=0\n", {0, 0, 0, 0, 0, 0, 0, 0}},
      {"identifier query refused",
       [](CallFixture& f) { f.dialogue->script("AT+FLID?", {Class2Dialogue::results({"ERROR"})}); }, 0, 169,
       "AT+FCLASS=2\nAT+FBOR=0\nAT+FDCC?\nAT+FDCC=1,3\nAT+FLID?\n", {1, 3, 0, 2, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallFixture f;
    c.setup(f);
    f.connect();
    EXPECT_EQ(setMdmFaxSend(f.ctx), c.result);
    EXPECT_EQ(f.ctx.iFinalError, c.code);
    // Drops the final line feed, then keeps the text after the one before it. For
    // "AT+FCLASS=2\nAT+FBOR=0\n" this leaves "AT+FBOR=0".
    std::string last = c.commands.substr(0, c.commands.size() - 1);
    last = last.substr(last.rfind('\n') + 1);
    f.lastCommand(last);
    EXPECT_EQ(f.commands(), c.commands);
    EXPECT_EQ(f.ctx.CURRENT, c.current);
    EXPECT_EQ(dropStaleInput(f.ctx), 0);  // nothing of an answer left behind
    // After a successful set-up the remote parameters start out with the same VR as CURRENT.
    if (c.result == 1) {
      EXPECT_EQ(f.ctx.REMOTE[0], c.current[0]);
    }
    EXPECT_TRUE(f.sim->violations().empty());
  }
}

}  // namespace
