/*
 * Tests the sender's command-line handling piece by piece. It covers the pure helpers that parse
 * numbers, job words, data names, telephone numbers, local IDs and port paths. It covers
 * findRefusedArgument, which rejects arguments before anything runs, and applyClamps, which bounds
 * the settings. It also covers the numbered passes over tokens from scanOptions: pass one sets
 * help and debug level, pass two the job name with its log and status paths, pass four the port,
 * and pass five most other settings in command-line order.
 */
#include "send/sender_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "send/sender_config.h"
#include "send/sender_context.h"
#include "tests/support/test_dir.h"

namespace {

using Names = std::vector<std::string>;

// readNumber skips leading spaces, takes an optional sign and stops at the first non-digit. Text
// with no digits gives 0. Out-of-range values saturate at INT_MAX and INT_MIN rather than
// wrapping.
TEST(ArgumentRules, ReadNumber) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"12", 12},         {" -3", -3},         {"+7x", 7},         {"abc", 0}, {"", 0},
               {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1}, {"10 20", 10}};
  for (const auto& c : cases) EXPECT_EQ(readNumber(c.text), c.value) << c.text;
}

// firstJobWord skips leading spaces and a quote, then stops at a space, comma, quote or CR, so "
// \"job7\" rest" gives job7 and ",,," gives an empty job. splitDataNames then splits on colons and
// drops empty pieces, so "a::b:" yields just a and b.
TEST(ArgumentRules, JobWordsAndDataNames) {
  struct Case {
    const char* argument;
    const char* job;
    Names data;
  } cases[] = {
      {"doc1", "doc1", {"doc1"}},
      {"a:b", "a:b", {"a", "b"}},
      {",,,", "", {}},
      {" \"job7\" rest", "job7", {"job7"}},
      {"a::b:", "a::b:", {"a", "b"}},
      {"x\r\ny", "x", {"x"}},
  };
  for (const auto& c : cases) {
    std::string job = firstJobWord(c.argument);
    EXPECT_EQ(job, c.job) << c.argument;
    EXPECT_EQ(splitDataNames(job), c.data) << c.argument;
  }
  std::string many;
  // Twenty-five names f0 to f24 are given, but splitDataNames keeps at most 20 of them.
  for (int i = 0; i < 25; ++i) many += "f" + std::to_string(i) + ":";
  EXPECT_EQ(splitDataNames(many).size(), 20u);
}

// splitNumbers separates on colons, spaces, quotes and line feeds, drops empty pieces and is also
// capped at 20. isDialableNumber accepts 1 to 11 characters drawn from digits and the dial
// characters in the passing cases. It refuses an empty number, 12 characters, CR, ";", a space and
// "+".
TEST(ArgumentRules, TelephoneNumbers) {
  EXPECT_EQ(splitNumbers("123:456"), (Names{"123", "456"}));
  EXPECT_EQ(splitNumbers(" 1 \"2\"\n3::4"), (Names{"1", "2", "3", "4"}));
  std::string many;
  for (int i = 0; i < 25; ++i) many += std::to_string(i) + ":";
  EXPECT_EQ(splitNumbers(many).size(), 20u);

  struct Case {
    const char* number;
    bool ok;
  } cases[] = {{"5551234", true},   {"9,W5551234", true}, {"*70#@!Pp", true}, {"12345678901", true},
               {"123456789012", false},  // 12 characters
               {"", false},          {"123\rATZ", false},  {"123;H", false},  {"12 3", false}, {"+4930", false}};
  for (const auto& c : cases) EXPECT_EQ(isDialableNumber(c.number), c.ok) << c.number;
}

// cutLocalId keeps text up to the first CR, LF or double quote, at most 255 characters, and keeps
// spaces and "+". portPathOf prefixes "/dev/" unless that prefix is already there. baseNameOf
// takes what follows the last slash. isValidPortPath refuses a ".." component, an empty device
// name and an empty path, while "..x" is an ordinary name.
TEST(ArgumentRules, LocalIdAndPort) {
  EXPECT_EQ(cutLocalId("+49 30 1234\r\nATH"), "+49 30 1234");
  EXPECT_EQ(cutLocalId("abc\"def"), "abc");
  EXPECT_EQ(cutLocalId(std::string(300, 'i')).size(), 255u);

  struct Case {
    const char* argument;
    const char* path;
    const char* device;
    bool valid;
  } cases[] = {
      {"ttyS1", "/dev/ttyS1", "ttyS1", true},
      {"/dev/ttyS1", "/dev/ttyS1", "ttyS1", true},
      {"/tmp/x", "/dev//tmp/x", "x", true},  // a path elsewhere still lands under /dev
      {"../etc/x", "/dev/../etc/x", "x", false},
      {"/dev/a/../b", "/dev/a/../b", "b", false},
      {"term/", "/dev/term/", "", false},
      {"..x", "/dev/..x", "..x", true},
  };
  for (const auto& c : cases) {
    std::string path = portPathOf(c.argument);
    EXPECT_EQ(path, c.path) << c.argument;
    EXPECT_EQ(baseNameOf(path), c.device) << c.argument;
    EXPECT_EQ(isValidPortPath(path), c.valid) << c.argument;
  }
  EXPECT_FALSE(isValidPortPath(""));
}

// findRefusedArgument reports the first refused token as a reason, or nothing. Some -x cases are
// refused: a slash, a tab, "." or ".." as any data name, lastlog.ok, lastlog.err, the suffixed
// lastlog.ok name, or a job name longer than 255. Other refusals are -f with ".." or empty, -p
// with a slash or 240 or more characters, an undialable -t, and a 257-character -S. Only the job
// word is judged, so "a,b" passes as job "a".
TEST(ArgumentRules, RefusedArguments) {
  struct Case {
    std::vector<OptionToken> tokens;
    bool refused;
  } cases[] = {
      {{{'x', "doc1"}, {'f', "device.fax"}, {'p', "post.sh"}, {'t', "123:456"}}, false},
      {{{'x', "a/b"}}, true},
      {{{'x', ".."}}, true},
      {{{'x', "."}}, true},
      {{{'x', "ok:.."}}, true},  // a data name of its own
      {{{'x', "a\tb"}}, true},
      {{{'x', ",,,"}}, false},  // sets nothing
      {{{'x', "lastlog.ok"}}, true},  // the sender's own files in send/log
      {{{'x', "lastlog.err"}}, true},
      {{{'x', "lastlog.ok.Ab12Cd"}}, true},
      {{{'x', "lastlog"}}, false},
      {{{'f', "../d"}}, true},
      {{{'f', ""}}, true},
      {{{'p', "x/y"}}, true},
      {{{'p', std::string(239, 'p')}}, false},
      {{{'p', std::string(240, 'p')}}, true},
      {{{'t', "123\rATZ"}}, true},
      {{{'t', "123456789012"}}, true},
      {{{'s', std::string(256, 'A')}}, false},
      {{{'S', std::string(257, 'A')}}, true},
      {{{'x', std::string(255, 'd')}}, false},  // the longest job name
      {{{'x', std::string(256, 'd')}}, true},
      {{{'x', "a,b"}}, false},  // the job is "a"
  };
  for (const auto& c : cases) {
    auto why = findRefusedArgument(c.tokens, "/h");
    EXPECT_EQ(why.has_value(), c.refused) << c.tokens[0].option << " " << c.tokens[0].argument.substr(0, 20);
    if (why) {
      // The reason must begin with a dash, the option letter and a colon.
      EXPECT_EQ(why->substr(0, 3), std::string("-") + c.tokens[0].option + ":");
    }
  }
  // A data file path of at most 2047 characters: "/send/data/" is 11 more.
  const std::string name(200, 'd');
  // The home is "/" plus 1835 characters, 1836 in all. Adding "/send/data/" and the 200-character
  // name gives a path of exactly 2047, which is accepted. One more home character makes 2048,
  // which is refused.
  EXPECT_FALSE(findRefusedArgument({{'x', name}}, "/" + std::string(2047 - 200 - 11 - 1, 'h')));
  EXPECT_TRUE(findRefusedArgument({{'x', name}}, "/" + std::string(2047 - 200 - 11, 'h')));
}

// Out-of-range values go back to defaults rather than to the nearest bound. retryTries outside
// 1..99 becomes 3, retryWait outside 1..9999 becomes 60, answerWait below 10 becomes 60, and
// removeFiles outside 0..3 and resolution outside 0..1 become 0. Only deferMinutes is pulled to
// its bounds, so -5 gives 0 and 99999 gives 1440.
TEST(Clamps, Table) {
  struct Case {
    int tries, wait;
    long answer;
    int remove, resolution;
    long defer;
    int wantTries, wantWait;
    long wantAnswer;
    int wantRemove, wantResolution;
    long wantDefer;
  } cases[] = {
      {0, 0, 9, 4, 2, -5, 3, 60, 60, 0, 0, 0},
      {100, 10000, 10, 3, 1, 5, 3, 60, 10, 3, 1, 5},
      {99, 9999, 100000, 0, 0, 99999, 99, 9999, 100000, 0, 0, 1440},
      {1, 1, -1, -1, -1, 0, 1, 1, 60, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SenderSettings s;
    s.retryTries = c.tries;
    s.retryWait = c.wait;
    s.answerWait = c.answer;
    s.removeFiles = c.remove;
    s.resolution = c.resolution;
    s.deferMinutes = c.defer;
    applyClamps(s);
    EXPECT_EQ(s.retryTries, c.wantTries);
    EXPECT_EQ(s.retryWait, c.wantWait);
    EXPECT_EQ(s.answerWait, c.wantAnswer);
    EXPECT_EQ(s.removeFiles, c.wantRemove);
    EXPECT_EQ(s.resolution, c.wantResolution);
    EXPECT_EQ(s.deferMinutes, c.wantDefer);
  }
}

class Passes : public ::testing::Test {
 protected:
  // Runs before each TEST_F, so every test gets a fresh directory and the home "/h" that the data,
  // log and status paths are built from.
  void SetUp() override {
    ctx.home = "/h";
    ctx.configPath = dir.file("config");
  }
  TestDir dir;
  SenderContext ctx;
};

// Tokens apply in command-line order. The later -t 789 replaces the list, and the unknown -F bogus
// resets faxRate to 0 after EXTB. The local ID is cut at its quote. The -s and -S strings land in
// the S0 and S1 device fields.
TEST_F(Passes, PassFiveInCommandLineOrder) {
  auto scan = scanOptions({"s", "-t", "123:456", "-c", "1", "-x", "doc1", "-t", "789", "-r", "5", "-I", "9600",
                           "-F", "EXTB", "-F", "bogus", "-i", "ID\"x", "-s", "ATZ", "-S", "AT&F", "-R", "2",
                           "-p", "post.sh", "-q", "/q", "-l", "2", "-w", "30", "-W", "45", "-H", "1"});
  applyPassFive(ctx, scan.tokens);
  const SenderSettings& s = ctx.settings;
  EXPECT_EQ(s.numbers, (Names{"789"}));  // a later -t replaces the whole list
  EXPECT_EQ(s.resolution, 1);
  EXPECT_EQ(s.dataFiles, (Names{"/h/send/data/doc1"}));
  EXPECT_EQ(s.sendFile, "/h/send/data/doc1");
  EXPECT_EQ(s.retryTries, 5);
  EXPECT_EQ(s.dataRate, 13);
  EXPECT_EQ(s.faxRate, 0);  // the later, unknown rate wins
  EXPECT_EQ(s.sLocalID, "ID");
  EXPECT_EQ(s.devicesFields[kFieldS0], "ATZ");
  EXPECT_EQ(s.devicesFields[kFieldS1], "AT&F");
  EXPECT_EQ(s.removeFiles, 2);
  EXPECT_EQ(s.postScript, "post.sh");
  EXPECT_EQ(s.queueFile, "/q");
  EXPECT_EQ(s.deferMinutes, 2);
  EXPECT_EQ(s.retryWait, 30);
  EXPECT_EQ(s.answerWait, 45);
  EXPECT_EQ(s.handshake, 1);
}

// With more than one data name there is no single file to send, so sendFile stays empty while
// dataFiles holds every path.
TEST_F(Passes, SeveralDataFilesSetNoFileToSend) {
  applyPassFive(ctx, scanOptions({"s", "-x", "a:b"}).tokens);
  EXPECT_EQ(ctx.settings.dataFiles, (Names{"/h/send/data/a", "/h/send/data/b"}));
  EXPECT_EQ(ctx.settings.sendFile, "");
}

// Only the last -x counts, and only its first word, so "doc1 more" gives job doc1. The log and
// status paths under /h/send are built from that job.
TEST_F(Passes, JobNameAndPathsFromPassTwo) {
  applyPassTwo(ctx, scanOptions({"s", "-x", "first", "-x", "doc1 more"}).tokens);
  EXPECT_EQ(ctx.settings.jobName, "doc1");
  EXPECT_EQ(ctx.logPath, "/h/send/log/doc1");
  EXPECT_EQ(ctx.statusPath, "/h/send/status/doc1");
  applyPassTwo(ctx, scanOptions({"s", "-x", ",,"}).tokens);
  EXPECT_EQ(ctx.settings.jobName, "doc1");  // an empty -x sets nothing
}

// applyPassOne returns true when -h appears anywhere among the tokens, yet it still applies -D.
// The last -D wins.
TEST_F(Passes, HelpAnywhereAndDebugLevel) {
  EXPECT_TRUE(applyPassOne(ctx, scanOptions({"s", "-x", "a", "-D", "4", "-h"}).tokens));
  EXPECT_EQ(ctx.iDebugLevel, 4);
  EXPECT_FALSE(applyPassOne(ctx, scanOptions({"s", "-D", "2", "-D", "9"}).tokens));
  EXPECT_EQ(ctx.iDebugLevel, 9);
}

// Pass four runs after pass three has taken the port from the devices line. So -d overrides it
// whether it comes before or after -f.
TEST_F(Passes, PortOptionWinsOverTheDevicesLine) {
  // What a devices line with PORT cua0 leaves, before and after -d.
  for (bool devicesFirst : {true, false}) {
    SenderContext c;
    auto tokens = scanOptions(devicesFirst ? std::vector<std::string>{"s", "-f", "dev", "-d", "ttyS1"}
                                           : std::vector<std::string>{"s", "-d", "ttyS1", "-f", "dev"})
                      .tokens;
    c.settings.portPath = "/dev/cua0";  // pass 3 result
    c.settings.deviceName = "cua0";
    applyPassFour(c, tokens);
    EXPECT_EQ(c.settings.portPath, "/dev/ttyS1");
    EXPECT_EQ(c.settings.deviceName, "ttyS1");
  }
}

// The layers replace one another in order: pass three's devices line, then the second reading of
// the config file, then passes four and five from the command line. So -H and -o decide the final
// values.
TEST_F(Passes, HandshakePrecedence) {
  dir.write("config", "FlowControl 0\nOutBitOrder 1\n");
  ctx.settings.handshake = 1;  // HS of the devices line (pass 3)
  ctx.settings.outBitOrder = 0;
  readConfigFile(ctx);  // second reading replaces HS and B1
  EXPECT_EQ(ctx.settings.handshake, 0);
  EXPECT_EQ(ctx.settings.outBitOrder, 1);
  auto tokens = scanOptions({"s", "-H", "1", "-o", "0"}).tokens;
  applyPassFour(ctx, tokens);
  applyPassFive(ctx, tokens);
  EXPECT_EQ(ctx.settings.handshake, 1);
  EXPECT_EQ(ctx.settings.outBitOrder, 0);
}

TEST_F(Passes, WideValuesAreNotNarrowed) {
  // 65536 would read as 0 in 16 bits and pass the handshake check.
  applyPassFive(ctx, scanOptions({"s", "-H", "65536"}).tokens);
  // handshake is kept as a full int, so pass five's value reaches the later flow-control check
  // unchanged.
  EXPECT_EQ(ctx.settings.handshake, 65536);
}

}  // namespace
