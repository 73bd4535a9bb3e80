/*
 * Tests the help server protocol in the order data reaches it: splitting the viewer's command
 * line, splitting property bytes into commands, taking words and numbers out of one command, and
 * running that command against a ServerCommandTarget. Recorder logs each target call as text so
 * that a case can compare the whole sequence of calls.
 */
#include "help/server_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A -S or /S switch, in either letter case, takes the rest of the line as the server string, even
// inside a path; any other line is the file name. The client window is the digits right after
// "HelpServer" up to the first non-digit, and 0 when there are none or they pass 32 bits.
TEST(ServerProtocolTest, SplitArgumentsAndClientWindow) {
  struct Case {
    const char* line;
    const char* file;
    const char* server;
    uint32_t client;
  } cases[] = {
      {"", "", "", 0},
      {"-s", "", "", 0},
      {"/Sfoo", "", "foo", 0},
      {"-SHelpServer377.1", "", "HelpServer377.1", 377},
      {"-SHelpServer12.x", "", "HelpServer12.x", 12},
      {"-SHelp.12", "", "Help.12", 0},
      {"-SHelpServer.x", "", "HelpServer.x", 0},
      {"-SHelpServer12a3.x", "", "HelpServer12a3.x", 12},
      {"-SHelpServer99999999999.x", "", "HelpServer99999999999.x", 0},
      {"-SHelpServer4294967295.x", "", "HelpServer4294967295.x", 4294967295u},
      {"-x guide.vlh", "-x guide.vlh", "", 0},
      {"/srv/help/guide.vlh", "", "rv/help/guide.vlh", 0},
      {"my guide.vlh", "my guide.vlh", "", 0},
  };
  for (const Case& c : cases) {
    ViewerArguments a = SplitArguments(c.line);
    EXPECT_EQ(a.helpFileName, c.file) << c.line;
    EXPECT_EQ(a.serverString, c.server) << c.line;
    EXPECT_EQ(a.Standalone(), std::string(c.server).empty()) << c.line;
    EXPECT_EQ(ClientWindowFromCommandLine(c.line), c.client) << c.line;
  }
}

// Words split on spaces only, so a tab stays inside a word and a leading space makes word 1 empty;
// brackets are dropped anywhere, a quote groups words even when it is never closed, and a missing
// word is empty.
TEST(ServerProtocolTest, CommandWords) {
  struct Case {
    const char* command;
    int n;
    const char* word;
  } cases[] = {
      {"[OPENFILE guide.vlh 1]", 1, "OPENFILE"},
      {"[OPENFILE guide.vlh 1]", 3, "1"},
      {"OP[EN]FILE x", 1, "OPENFILE"},
      {" CLOSE", 1, ""},
      {" CLOSE", 2, "CLOSE"},
      {"MOVE   10  20", 3, "20"},
      {"SHOW\t2", 1, "SHOW\t2"},
      {"SHOW\t2", 2, ""},
      {"CAPTION \"a b\"", 2, "a b"},
      {"CAPTION \"a b", 2, "a b"},
      {"CAPTION a b", 2, "a"},
      {"OPENFILE \"my guide.vlh\" 1", 2, "my guide.vlh"},
      {"OPENFILE \"my guide.vlh\" 1", 3, "1"},
      {"OPENFILE \"a\"b 1", 3, "1"},
      {"JUMPTONUMBER", 2, ""},
      {"MOVE 1 2 ", 4, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandWord(c.command, c.n), c.word) << c.command << " #" << c.n;
  EXPECT_EQ(StripBrackets("[a[b]]c"), "abc");
}

// Reads leading digits with an optional sign, saturating at the int32 limits; window sizes are
// clamped to 1..32767.
TEST(ServerProtocolTest, Numbers) {
  const std::pair<const char*, int32_t> cases[] = {{"12", 12},   {"-3", -3},       {"+4", 4},
                                                   {"x", 0},     {"", 0},          {"12ab", 12},
                                                   {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(CommandNumber(c.first), c.second) << c.first;
  EXPECT_EQ(ClampWindowSize(0), 1);
  EXPECT_EQ(ClampWindowSize(-5), 1);
  EXPECT_EQ(ClampWindowSize(400), 400);
  EXPECT_EQ(ClampWindowSize(100000), 32767);
}

// Commands are separated by NUL bytes and two NULs in a row end the list, so B after them is never
// read; without the cut flag an unterminated tail still counts as a command.
TEST(ServerProtocolTest, PropertyCommands) {
  struct Case {
    std::string bytes;
    std::vector<std::string> commands;
  } cases[] = {
      {std::string("OPENFILE g.vlh 1\0JUMPTOSTRING intro#\0", 37), {"OPENFILE g.vlh 1", "JUMPTOSTRING intro#"}},
      {std::string("A\0\0B\0", 5), {"A"}},
      {std::string("\0\0", 2), {}},
      {std::string("A\0B", 3), {"A", "B"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitPropertyCommands(c.bytes.data(), c.bytes.size()), c.commands);
  // Bytes cut from a longer property: the command the cut went through is
  // not run in part.
  const Case cut[] = {
      {std::string("SHOW 9\0OPENFILE /help/gu", 24), {"SHOW 9"}},
      {std::string("SHOW 9\0", 7), {"SHOW 9"}},
      {"OPENFILE /help/gu", {}},
  };
  for (const Case& c : cut) EXPECT_EQ(SplitPropertyCommands(c.bytes.data(), c.bytes.size(), true), c.commands);
}

// Records the operations a command asks for, in order.
class Recorder : public ServerCommandTarget {
 public:
  std::vector<std::string> calls;
  int OpenHelpFile(const std::string& p) override { return add("open " + p); }
  int JumpToNumber(int32_t n) override { return add("number " + std::to_string(n)); }
  int JumpToName(const std::string& n) override { return add("name " + n); }
  void ShowMainFrame(int m) override { add("show " + std::to_string(m)); }
  void ShowFrame(int s) override { add("frame " + std::to_string(s)); }
  void Close() override { add("close"); }
  void MoveFrame(int x, int y, int w, int h) override {
    add("move " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h));
  }
  void SetCaption(const std::string& c) override { add("caption " + c); }

 private:
  // Every recorded call reports success.
  int add(const std::string& s) {
    calls.push_back(s);
    return 1;
  }
};

// Opening shows frames only when the third word is 1, jumps are wrapped by show 9 and frame 1, one
// trailing '#' is dropped from a name, missing or bad numbers become 0 and sizes clamp to
// 1..32767; lowercase or space-led commands are unknown, and a command counts as known exactly
// when it made a call.
TEST(ServerProtocolTest, CommandsAskForTheirOperations) {
  struct Case {
    const char* command;
    std::vector<std::string> calls;
  } cases[] = {
      {"OPENFILE guide.vlh 1", {"open guide.vlh", "show 9", "frame 1"}},
      {"OPENFILE guide.vlh 0", {"open guide.vlh"}},
      {"OPENFILE guide.vlh", {"open guide.vlh"}},
      {"OPENFILE \"my guide.vlh\" 1", {"open my guide.vlh", "show 9", "frame 1"}},
      {"[JUMPTONUMBER -1]", {"show 9", "number -1", "frame 1"}},
      {"JUMPTONUMBER x", {"show 9", "number 0", "frame 1"}},
      {"JUMPTOSTRING intro#", {"show 9", "name intro", "frame 1"}},
      {"JUMPTOSTRING a##", {"show 9", "name a#", "frame 1"}},
      {"CLOSE", {"close"}},
      {"MOVE 10 20 400 300", {"move 10 20 400 300"}},
      {"MOVE 10 20 400", {"move 10 20 400 1"}},
      {"MOVE -5 -6 -7 99999", {"move -5 -6 1 32767"}},
      {"SHOW 2", {"frame 1", "show 2"}},
      {"CAPTION \"a b\"", {"caption a b"}},
      {"CAPTION a b", {"caption a"}},
      {"close", {}},
      {"", {}},
      {" SHOW 2", {}},
  };
  for (const Case& c : cases) {
    Recorder r;
    bool known = RunServerCommand(c.command, r);
    EXPECT_EQ(r.calls, c.calls) << c.command;
    EXPECT_EQ(known, !c.calls.empty()) << c.command;
  }
}

}  // namespace
