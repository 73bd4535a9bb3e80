/*
 * Checks how readConfigFile applies FlowControl, OutBitOrder and IoctlHandshake lines from the
 * file at ctx.configPath onto ctx.settings, and how readDebugFile takes a level from a debug file.
 * The key cases seed the three settings first, so a value that stays unchanged shows that a line
 * was ignored. The debug cases expect the first integer in the file, or std::nullopt.
 */
#include "send/sender_config.h"

#include <gtest/gtest.h>

#include "send/sender_context.h"
#include "tests/support/test_dir.h"

namespace {

// Keys match as prefixes at the very start of a line, so "FlowControlX 3" sets handshake to 3. A
// line that starts with "#" or a space is skipped. A key with no integer after it leaves the
// seeded value.
TEST(ReadConfigFile, SenderKeys) {
  struct Case {
    const char* config;
    int handshake, outBitOrder, ioctl;
  } cases[] = {
      {"FlowControl 1\nOutBitOrder 1\nIoctlHandshake 4\n", 1, 1, 4},
      {"FlowControl\nOutBitOrder x\n", 7, 8, 9},                // no integer keeps the value
      {"FlowControlX 3\n", 3, 8, 9},                            // prefix match
      {"# FlowControl 1\n FlowControl 1\n", 7, 8, 9},           // key must start the line
      {"FlowControl 1\nFlowControl 0\n", 0, 8, 9},              // the last line wins
      {"RetryWait 5\nRetries 2\n", 7, 8, 9},                    // not the sender's keys
  };
  for (const auto& c : cases) {
    TestDir dir;
    SenderContext ctx;
    ctx.configPath = dir.write("config", c.config);
    // No case's file writes 7, 8 or 9, so an expected 7, 8 or 9 proves that the key was not
    // applied.
    ctx.settings.handshake = 7;
    ctx.settings.outBitOrder = 8;
    ctx.settings.ioctlHandshake = 9;
    readConfigFile(ctx);
    EXPECT_EQ(ctx.settings.handshake, c.handshake) << c.config;
    EXPECT_EQ(ctx.settings.outBitOrder, c.outBitOrder) << c.config;
    EXPECT_EQ(ctx.settings.ioctlHandshake, c.ioctl) << c.config;
  }
}

// With 79 filler characters, "OutBitOrder 1" begins at the 80th character and so at the start of a
// piece. The expected 1 shows the key is matched there, even though it sits mid-line in the file.
TEST(ReadConfigFile, LongLineIsReadInPieces) {
  TestDir dir;
  SenderContext ctx;
  // The 80th character starts a new piece, which is judged as a line.
  ctx.configPath = dir.write("config", std::string(79, 'z') + "OutBitOrder 1\n");
  readConfigFile(ctx);
  EXPECT_EQ(ctx.settings.outBitOrder, 1);
}

// At level 4 nothing is printed. At level 5 the flow-control value goes to stdout with a leading
// newline and a trailing space.
TEST(ReadConfigFile, FlowControlShownFromLevelFive) {
  for (int level : {4, 5}) {
    TestDir dir;
    SenderContext ctx;
    ctx.iDebugLevel = level;
    ctx.configPath = dir.write("config", "FlowControl 1\n");
    testing::internal::CaptureStdout();
    readConfigFile(ctx);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, level >= 5 ? "\nCONFIG: Flow control = 1 " : "") << level;
  }
}

// Leading spaces are skipped and reading stops at the first non-digit, so "9x" gives 9 and "12 3"
// gives 12. Text starting with a letter, an empty file, a value too large for int and a missing
// file all give std::nullopt.
TEST(ReadDebugFile, FirstInteger) {
  struct Case {
    const char* content;
    std::optional<int> level;
  } cases[] = {{"7\n", 7}, {"  12 3", 12}, {"-1", -1}, {"9x", 9}, {"x9", std::nullopt}, {"", std::nullopt},
               {"99999999999", std::nullopt}};
  for (const auto& c : cases) {
    TestDir dir;
    EXPECT_EQ(readDebugFile(dir.write(".debug", c.content)), c.level) << c.content;
  }
  EXPECT_EQ(readDebugFile("/nonexistent/.debug"), std::nullopt);
}

}  // namespace
