#include "send/reply_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct Fed {
  bool complete = false;
  std::size_t consumed = 0;  // bytes taken up to the end of the reply
  ReplyReading::State state = ReplyReading::State::Nothing;
  std::string kept;
  std::string lines;  // the texts of the lines ended, "|" between them
};

// Feeds `bytes` one at a time, as the port code does, until the reading
// says the reply is complete.
Fed feedAll(ReplyReading::Scope scope, const std::string& bytes, std::size_t lineLimit, std::size_t capacity = 4095,
            const std::string& echo = "") {
  ReplyReading reading(scope, lineLimit, capacity);
  reading.expectEcho(echo);
  Fed out;
  for (char c : bytes) {
    ++out.consumed;
    std::size_t before = reading.lines().lines();
    out.complete = reading.feed(static_cast<unsigned char>(c));
    if (reading.lines().lines() != before) out.lines += (out.lines.empty() ? "" : "|") + reading.lines().lastLine();
    if (out.complete) break;
  }
  out.state = reading.state();
  out.kept = reading.lines().kept();
  return out;
}

TEST(ReplyLines, KindOfLine) {
  struct Case {
    const char* text;
    LineKind kind;
  } cases[] = {
      {"OK", LineKind::Final},
      {" OK ", LineKind::Final},
      {"ERROR", LineKind::Final},
      {"CONNECT", LineKind::Final},
      {"CONNECT 9600", LineKind::Final},
      {"NO CARRIER", LineKind::Final},
      {"BUSY", LineKind::Final},
      {"NO DIALTONE", LineKind::Final},
      {"VOICE", LineKind::Final},
      {"+FHNG: 50", LineKind::HangUp},
      {"+FHNG:0", LineKind::HangUp},
      {"+FCON", LineKind::Info},
      {"+FDIS: 1,3,0,2,0,0,0,3", LineKind::Info},
      {"\"+00 000 000 00000000\"", LineKind::Info},
      {"RING", LineKind::Info},       // unsolicited, no answer to a command
      {"OKAY", LineKind::Info},       // a result is the whole line
      {"ATS0=0 M1 BUSY", LineKind::Info},  // an echoed command naming a result
  };
  for (const auto& c : cases) EXPECT_EQ(kindOfLine(c.text), c.kind) << c.text;
}

TEST(ReplyLines, FlowControlBytesAreNoText) {
  for (int c = 0; c < 256; ++c)
    EXPECT_EQ(isFlowControlByte(static_cast<unsigned char>(c)), c == 0x11 || c == 0x12 || c == 0x13) << c;
}

// Whole replies: read up to the final result code, never past it, whatever
// their length; the line limit cuts what is kept of a line, not the reply.
TEST(ReplyReading, WholeReplies) {
  using S = ReplyReading::State;
  const std::string tail = "\r\nOK\r\n";  // what must stay unread behind each reply
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t limit;
    S state;
    std::string kept;
    const char* lines;
  } cases[] = {
      {"OK", "\r\nOK\r\n", 6, S::Complete, "\r\nOK\r\n", "OK"},
      {"20-character identifier, 32 bytes", "\r\n\"+00 000 000 00000000\"\r\n\r\nOK\r\n", 30, S::Complete,
       "\r\n\"+00 000 000 00000000\"\r\n\r\nOK\r\n", "\"+00 000 000 00000000\"|OK"},
      {"capabilities with their name", "\r\n+FDCC: 1,5,0,2,0,0,0,0\r\n\r\nOK\r\n", 26, S::Complete,
       "\r\n+FDCC: 1,5,0,2,0,0,0,0\r\n\r\nOK\r\n", "+FDCC: 1,5,0,2,0,0,0,0|OK"},
      {"XON in front of the answer", "\x11\r\nOK\r\n", 6, S::Complete, "\r\nOK\r\n", "OK"},
      {"XOFF and DC2 inside", "\r\nO\x13K\x12\r\n", 6, S::Complete, "\r\nOK\r\n", "OK"},
      // A framing error or a break on the line reads as NUL: no text.
      {"NUL in front of and inside the answer", "\0\r\nO\0K\r\n"s, 6, S::Complete, "\r\nOK\r\n", "OK"},
      {"NUL between the lines of a confirmation", "\r\n+FPTS:1\r\n\0\0\r\n+FHNG: 0\r\n\r\nOK\r\n"s,
       4095, S::Complete, "\r\n+FPTS:1\r\n\r\n+FHNG: 0\r\n\r\nOK\r\n", "+FPTS:1|+FHNG: 0|OK"},
      {"only NUL", "\0\0\0"s, 6, S::Nothing, "", ""},
      {"echo, then the answer", "ATZ\r\r\nOK\r\n", 4095, S::Complete, "ATZ\r\r\nOK\r\n", "ATZ|OK"},
      {"a line past the limit: cut, read to its end",
       "\r\n\"ABCDEFGHIJ\"\r\n\r\nOK\r\n", 4, S::Complete, "\r\n\"ABC\r\n\r\nOK\r\n", "\"ABCDEFGHIJ\"|OK"},
      {"a cut line still ends the reply by its kind", "\r\nCONNECT 14400\r\n", 6, S::Complete, "\r\nCONNEC\r\n",
       "CONNECT 14400"},
      {"ERROR ends it", "\r\nERROR\r\n", 6, S::Complete, "\r\nERROR\r\n", "ERROR"},
      {"hang-up with its OK", "\r\n+FPTS:1\r\n\r\n+FHNG: 0\r\n\r\nOK\r\n", 4095, S::Complete,
       "\r\n+FPTS:1\r\n\r\n+FHNG: 0\r\n\r\nOK\r\n", "+FPTS:1|+FHNG: 0|OK"},
      {"hang-up alone is complete", "\r\n+FHNG: 50\r\n", 4095, S::Complete, "\r\n+FHNG: 50\r\n", "+FHNG: 50"},
      {"no final code", "\r\n1,5,0,2\r\n", 26, S::Partial, "\r\n1,5,0,2\r\n", "1,5,0,2"},
      {"a line cut off", "\r\nO", 6, S::Partial, "\r\nO", ""},
      {"only line ends and XON", "\r\n\x11\r\n", 6, S::Nothing, "\r\n\r\n", ""},
      {"nothing", "", 6, S::Nothing, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool endsFinal = c.state == S::Complete && std::string(c.lines).find("+FHNG: 50") == std::string::npos;
    Fed f = feedAll(ReplyReading::Scope::WholeReply, c.bytes + (endsFinal ? tail : ""), c.limit);
    EXPECT_EQ(f.state, c.state);
    EXPECT_EQ(f.kept, c.kept);
    EXPECT_EQ(f.lines, c.lines);
    if (endsFinal) {
      EXPECT_EQ(f.consumed, c.bytes.size());  // the next answer stays unread
    }
  }
}

TEST(ReplyReading, OneLineAtATime) {
  Fed f = feedAll(ReplyReading::Scope::OneLine, "\r\n+FCON\r\n\r\n+FCSI: \"REMOTE 42\"\r\n", 4095);
  EXPECT_EQ(f.state, ReplyReading::State::Complete);
  EXPECT_EQ(f.lines, "+FCON");
  EXPECT_EQ(f.consumed, 9u);
  EXPECT_EQ(f.kept, "\r\n+FCON\r\n");

  f = feedAll(ReplyReading::Scope::OneLine, "\x11\r\n\r\nCONNECT\r\n", 4095);
  EXPECT_EQ(f.lines, "CONNECT");
  EXPECT_EQ(f.kept, "\r\n\r\nCONNECT\r\n");
}

// The waits: the first byte of each line within the caller's time-out, the
// bytes inside a line and the line behind a hang-up report within the gap.
TEST(ReplyReading, WaitsByPlace) {
  using W = ReplyReading::Wait;
  ReplyReading r(ReplyReading::Scope::WholeReply, 4095, 4095);
  EXPECT_EQ(r.nextWait(), W::FirstByte);
  r.feed('\r');
  r.feed('\n');
  EXPECT_EQ(r.nextWait(), W::FirstByte);
  r.feed('+');
  EXPECT_EQ(r.nextWait(), W::Gap);
  for (char c : std::string("FPTS:1\r\n")) r.feed(static_cast<unsigned char>(c));
  EXPECT_EQ(r.nextWait(), W::FirstByte);
  for (char c : std::string("+FHNG: 0\r\n")) r.feed(static_cast<unsigned char>(c));
  EXPECT_EQ(r.nextWait(), W::Gap);
  EXPECT_EQ(r.state(), ReplyReading::State::Complete);
}

TEST(ReplyReading, KeepsNoMoreThanItsCapacity) {
  std::string many;
  for (int i = 0; i < 10; ++i) many += "\r\n+FPTS:1\r\n";
  Fed f = feedAll(ReplyReading::Scope::WholeReply, many + "\r\nOK\r\n", 4095, 64);
  EXPECT_EQ(f.state, ReplyReading::State::Complete);
  EXPECT_EQ(f.kept.size(), 64u);
}

// The echo of the command just written is no reply: dropped once, as the
// first line, and only when it is that command (with the line end that the
// reply's own CR LF gives it).
TEST(ReplyReading, EchoOfTheCommandIsNoReply) {
  struct Case {
    const char* name;
    std::string bytes, echo;
    ReplyReading::Scope scope;
    std::string kept;
    const char* lines;
  } cases[] = {
      {"echo in front of the reply", "AT+FET=2\r\r\n+FPTS:1\r\n\r\nOK\r\n", "AT+FET=2", ReplyReading::Scope::WholeReply,
       "+FPTS:1\r\n\r\nOK\r\n", "+FPTS:1|OK"},
      {"echo in other case", "at+fet=2\r\r\nOK\r\n", "AT+FET=2", ReplyReading::Scope::WholeReply, "OK\r\n", "OK"},
      {"one line: the line behind the echo", "ATDT5550100\r\r\n+FCON\r\n", "ATDT5550100",
       ReplyReading::Scope::OneLine, "+FCON\r\n", "+FCON"},
      {"no echo: the first line stays", "\r\nOK\r\n", "AT+FET=2", ReplyReading::Scope::WholeReply, "\r\nOK\r\n", "OK"},
      {"another command is no echo", "AT+FET=0\r\r\nOK\r\n", "AT+FET=2", ReplyReading::Scope::WholeReply,
       "AT+FET=0\r\r\nOK\r\n", "AT+FET=0|OK"},
      {"only the first line", "\r\n+FPTS:1\r\nAT+FET=2\r\nOK\r\n", "AT+FET=2", ReplyReading::Scope::WholeReply,
       "\r\n+FPTS:1\r\nAT+FET=2\r\nOK\r\n", "+FPTS:1|AT+FET=2|OK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fed f = feedAll(c.scope, c.bytes, 4095, 4095, c.echo);
    EXPECT_EQ(f.state, ReplyReading::State::Complete);
    EXPECT_EQ(f.kept, c.kept);
    EXPECT_EQ(f.lines, c.lines);
  }
}

// The echo ends where the command ends: a modem echoes the command's CR at
// once, and the answer's own CR LF may come many seconds later (a dial).
// Until then the reading waits as for a first byte, not within the gap.
TEST(ReplyReading, EchoEndsWithTheCommand) {
  struct Case {
    const char* name;
    std::string echoed;  // what came at once
    ReplyReading::Scope scope;
  } cases[] = {
      {"dial echoed with its CR", "ATDT5550100\r", ReplyReading::Scope::OneLine},
      {"dial echoed without a CR yet", "ATDT5550100", ReplyReading::Scope::OneLine},
      {"end of document echoed", "AT+FET=2\r", ReplyReading::Scope::WholeReply},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = c.echoed.substr(0, c.echoed.find('\r'));
    ReplyReading r(c.scope, 4095, 4095);
    r.expectEcho(command);
    for (char ch : c.echoed) EXPECT_FALSE(r.feed(static_cast<unsigned char>(ch)));
    EXPECT_EQ(r.nextWait(), ReplyReading::Wait::FirstByte);
    EXPECT_EQ(r.state(), ReplyReading::State::Nothing);
    EXPECT_FALSE(r.lines().echoPending());
    const std::string answer = c.scope == ReplyReading::Scope::OneLine ? "\r\n+FCON\r\n" : "\r\n+FPTS:1\r\n\r\nOK\r\n";
    bool done = false;
    for (char ch : answer) done = r.feed(static_cast<unsigned char>(ch));
    EXPECT_TRUE(done);
    EXPECT_EQ(r.state(), ReplyReading::State::Complete);
    EXPECT_EQ(r.lines().kept(), answer.substr(2));
  }
}

// A line that keeps talking without a result code ends the reply at the
// bound of lines, as one cut short.
TEST(ReplyReading, BoundedByLines) {
  std::string rings;
  for (std::size_t i = 0; i < kMaxReplyLines + 4; ++i) rings += "\r\nRING\r\n";
  Fed f = feedAll(ReplyReading::Scope::WholeReply, rings + "\r\nOK\r\n", 4095);
  EXPECT_TRUE(f.complete);
  EXPECT_EQ(f.state, ReplyReading::State::Partial);
  EXPECT_EQ(f.consumed, kMaxReplyLines * 8);

  std::string fewer;
  for (std::size_t i = 0; i + 1 < kMaxReplyLines; ++i) fewer += "\r\nRING\r\n";
  f = feedAll(ReplyReading::Scope::WholeReply, fewer + "\r\nOK\r\n", 4095);
  EXPECT_EQ(f.state, ReplyReading::State::Complete);
}

}  // namespace
