#include "send/modem_caps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

TEST(ModemCapNames, SlotsOfTheSenderAndTableEnd) {
  struct Case {
    int slot;
    const char* name;
  } cases[] = {
      {OnBoardBuffer, "OnBoardBuffer"}, {Class2, "Class2"},       {CMDSuffix, "CMDSuffix"},
      {DialTone, "DialTone"},           {FlowSoftware, "FlowSoftware"}, {99, "LineFeedt"},
      {100, "Backace"},                 {WaitForCD, "WaitForCD"}, {QuoteChar, "QuoteChar"},
      {167, "Class2Separator"},         {C2TxData, "C2TxData"},   {C2LocalID, "C2LocalID"},
      {C2Rate14400, "C2Rate14400"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ModemCapNames[c.slot], c.name) << c.slot;
  EXPECT_STREQ(ModemCapNames[kModemCapCount], "");
}

TEST(FindModemCapSlot, PrefixInSlotOrder) {
  struct Case {
    const char* name;
    int slot;
  } cases[] = {
      {"Dial", DialPrefix}, {"", OnBoardBuffer}, {"Class2", Class2}, {"Class2S", 167},
      {"C2Rate1", 190},     {"Nonsense", -1},    {"M", Make},        {"Model", Model},
  };
  for (const auto& c : cases) EXPECT_EQ(findModemCapSlot(c.name), c.slot) << c.name;
}

TEST(SetMCap, Decoding) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"^M", "\r"},
      {"^A^Z", std::string("\x01\x1a")},
      {"^[", ""},
      {"^@", ""},
      {"^?", "\xff"},  // 63-64 = -1: a negative code is stored as a byte
      {"\\^", "^"},
      {"a\\:b", "a:b"},
      {"\\0", ""},
      {"\\s", " "},
      {"\\E\\e", "\x1b\x1b"},
      {"\\b\\f\\l\\n\\r\\t", "\b\f\n\n\r\t"},
      {"\\\\", "\\"},
      {"S7=", "S7="},
      {"AT^", "AT"},    // a trailing caret stops at the end of the text
      {"AT\\", "AT"},   // as does a trailing backslash
      {std::string(300, 'x'), std::string(256, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(setMCap(c.in), c.out) << c.in;
}

std::vector<std::string> tokens(std::string text, const char* delims) {
  std::vector<std::string> out;
  StrqTok scan(text.data());
  for (char* t; (t = scan.next(delims)) != nullptr;) out.push_back(t);
  EXPECT_EQ(scan.next(delims), nullptr);  // nothing more after the end
  return out;
}

TEST(StrqTok, Table) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    V expected;
  } cases[] = {
      {"a\\:b:c", V{"a\\:b", "c"}},
      {"::x", V{}},           // an empty token ends the scan
      {"a::b", V{"a"}},
      {"\\", V{}},            // a lone backslash ends it too
      {"a:\\:b", V{"a", "\\:b"}},
      {"x\\", V{"x\\"}},      // a trailing backslash stays in the token
      {"\tOnBoardBuffer=2:\n", V{"\tOnBoardBuffer=2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens(c.text, ":\r\n"), c.expected) << c.text;

  char text[] = "one:two";
  EXPECT_STREQ(strqtok(text, ":"), "one");
  EXPECT_STREQ(strqtok(nullptr, ":"), "two");
  EXPECT_EQ(strqtok(nullptr, ":"), nullptr);
  EXPECT_EQ(strqtok(nullptr, ":"), nullptr);
}

const char* const kDatabase =
    "# test database\n"
    "OTHERCO:M1:1\n"
    "\t:CMDSuffix=\\r:\n"
    "SIMTEC:FAX1:2.0\n"
    "\t:ModemInit1=ATZ1:\n"
    "SIMTEC:FAX2:1.0\n"
    "\t:OnBoardBuffer=256:CMDPrefix=AT:CMDSuffix=\\r:ModemInit1=ATZ:\\\n"
    "# a comment inside the body\n"
    "\t:Class2=+FCLASS=2:Dial=ATD:=99:WaitForCD=S7=:QuoteChar=^P:\\\n"
    "\t:ModemInit2=\\0:ModemInit2=ATE0V1Q0:Bogus=1:FlowNone:\\\n"
    "\t:EndOfStream=^P^C:C2LocalID=+FLID::C2TxData=+FDT:\\\n"
    "\t:C2Rate9600=3:\n"
    "\t:C2Rate4800=1:\n"
    "NOREV:ONLY\n"
    "\t:CMDPrefix=AT:\n"
    ":END\n"
    "LATE:X:Y\n"
    "\t:CMDPrefix=AT:\n";

TEST(ReadModemCaps, EntrySearchAndBody) {
  TestDir dir;
  std::string path = dir.write("modems", kDatabase);
  struct Case {
    const char* modem;
    int result;
    const char* model;
    const char* init1;
  } cases[] = {
      {"SIMTEC", 1, "FAX1", "ATZ1"},          // a make alone: the first header that begins with it
      {"SIMTEC,FAX2", 1, "FAX2", "ATZ"},      // another model is passed over
      {"SIM,FAX2,1", 1, "FAX2", "ATZ"},       // every part is a prefix
      {"SIMTEC,FAX2,9", 0, "", ""},           // matched make, wrong revision, then :END
      {"LATE", 1, "X", ""},                   // :END ends nothing before a make has matched
      {"NOREV,ONLY,ANY", 1, "ONLY", ""},      // a header without REV accepts any revision
      {"NOBODY", 0, "", ""},
  };
  for (const auto& c : cases) {
    ModemCapSlots caps;
    caps[ModemInit1] = "stale";
    int got = igetModemCapsInto(c.modem, caps, path.c_str(), 0, -1);
    EXPECT_EQ(got, c.result) << c.modem;
    if (got) {
      EXPECT_EQ(caps[Model], c.model) << c.modem;
      EXPECT_EQ(caps[ModemInit1], c.init1) << c.modem;
    }
  }
}

TEST(ReadModemCaps, ItemsOfTheEntry) {
  TestDir dir;
  std::string path = dir.write("modems", kDatabase);
  ModemCapSlots caps;
  ASSERT_EQ(igetModemCapsInto("SIMTEC,FAX2,1.0", caps, path.c_str(), 0, -1), 1);
  EXPECT_EQ(caps[Make], "SIMTEC");
  EXPECT_EQ(caps[Rev], "1.0");
  EXPECT_EQ(onBoardBufferOf(caps), 99);            // "=99" has an empty name: slot 0, the later item wins
  EXPECT_EQ(caps[Class2], "+FCLASS=2");      // slot 6 before Class2Separator; keeps the second "="
  EXPECT_EQ(caps[167], "");
  EXPECT_EQ(caps[DialPrefix], "ATD");        // "Dial" abbreviates the first name beginning with it
  EXPECT_EQ(caps[WaitForCD], "S7=");
  EXPECT_EQ(caps[QuoteChar], "\x10");
  EXPECT_EQ(caps[ModemInit2], "ATE0V1Q0");   // empty value first, then a real one
  EXPECT_EQ(caps[71], "");                   // FlowNone without "=" sets nothing
  EXPECT_EQ(caps[EndOfStream], "\x10\x03");
  EXPECT_EQ(caps[C2LocalID], "+FLID");
  EXPECT_EQ(caps[C2TxData], "");  // behind "::": the rest of the line is not read
  EXPECT_EQ(caps[C2Rate9600], "3");
  EXPECT_EQ(caps[C2Rate4800], "");           // the entry ended at the line ending in ":"
}

TEST(ReadModemCaps, CrLfFileAndMissingDatabase) {
  TestDir dir;
  std::string path = dir.write("modems",
                               "SIMTEC:FAX2:1.0\r\n"
                               "\t:CMDPrefix=AT:\r\n"
                               "NEXT:ONE:1\r\n"
                               "\t:CMDPrefix=XX:\r\n");
  ModemCapSlots caps;
  ASSERT_EQ(igetModemCapsInto("SIMTEC", caps, path.c_str(), 0, -1), 1);
  EXPECT_EQ(caps[CMDPrefix], "AT");
  EXPECT_EQ(igetModemCapsInto("SIMTEC", caps, dir.file("absent").c_str(), 0, -1), 0);
}

TEST(ReadModemCaps, LongLinesAreCut) {
  TestDir dir;
  // A line of 9000 characters: its tail must not be read as a header line.
  std::string longLine = "#" + std::string(8300, 'x') + "LATE:X:Y";
  std::string path = dir.write("modems", longLine + "\nSIMTEC:A:1\n\t:CMDPrefix=" + std::string(400, 'a') + ":\n");
  ModemCapSlots caps;
  EXPECT_EQ(igetModemCapsInto("LATE", caps, path.c_str(), 0, -1), 0);
  ASSERT_EQ(igetModemCapsInto("SIMTEC", caps, path.c_str(), 0, -1), 1);
  EXPECT_EQ(caps[CMDPrefix].size(), 256u);
}

TEST(ReadModemCaps, DiagnosticsByVerbosity) {
  TestDir dir;
  std::string path = dir.write("modems", "M:A:1\n\t:CMDSuffix=^A\\E:Zzz=1:=7:\n");
  std::string logPath = dir.file("log");
  int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ModemCapSlots caps;
  ASSERT_EQ(igetModemCapsInto("M", caps, path.c_str(), 12, log), 1);
  ::close(log);
  std::string text = readWholeFile(logPath);
  const std::string p = "\nigetModemCaps: ";
  EXPECT_NE(text.find(p + " Using file " + path), std::string::npos);
  EXPECT_NE(text.find(p + "INVALID TOKEN: Zzz=1 5"), std::string::npos);
  EXPECT_NE(text.find(p + " USING: M:A:1:"), std::string::npos);
  EXPECT_NE(text.find(p + "0 OnBoardBuffer\t[7]"), std::string::npos);
  EXPECT_NE(text.find(p + "10 CMDSuffix\t\t[^A\\E]"), std::string::npos);
  EXPECT_EQ(text.find("VALID TOKEN: ["), std::string::npos);  // level 13 only
}

}  // namespace

namespace {

TEST(ReadModemCaps, SimulatedModemFixture) {
  ModemCapSlots caps;
  std::string path = std::string(VL_TEST_SUPPORT_DIR) + "/modem/modems";
  ASSERT_EQ(igetModemCapsInto("SIMTEC,FAX2,1.0", caps, path.c_str(), 0, -1), 1);
  struct Case {
    int slot;
    const char* value;
  } cases[] = {
      {OnBoardBuffer, "256"}, {CMDSuffix, "\r"},        {ModemInit1, "ATZ"},      {ModemInit2, "ATE0V1Q0"},
      {Class2, "+FCLASS=2"},  {WaitForCD, "S7="},       {QuoteChar, "\x10"},      {EndOfStream, "\x10\x03"},
      {C2TxPagePunctuation, "+FET="}, {FlowSoftware, "&K4"}, {C2Rate14400, "5"},
  };
  for (const auto& c : cases) EXPECT_EQ(caps[c.slot], c.value) << ModemCapNames[c.slot];
}

}  // namespace
