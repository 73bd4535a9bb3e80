#include "send/option_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string render(const OptionScan& scan) {
  std::string s;
  for (const auto& t : scan.tokens) s += std::string("-") + t.option + "[" + t.argument + "]";
  return s;
}

TEST(ScanOptions, GetoptRules) {
  struct Case {
    std::vector<std::string> args;
    const char* tokens;
    std::size_t diagnostics;
  } cases[] = {
      {{"s", "-x", "doc1", "-t", "123"}, "-x[doc1]-t[123]", 0},
      {{"s", "-xdoc1", "-D5"}, "-x[doc1]-D[5]", 0},                 // attached arguments
      {{"s", "-hD5"}, "-h[]-D[5]", 0},                              // cluster ending in an argument
      {{"s", "-hD", "7"}, "-h[]-D[7]", 0},                          // argument in the next word
      {{"s", "stray", "-r", "2", "more"}, "-r[2]", 0},              // non-options are skipped
      {{"s", "-r", "2", "--", "-t", "1"}, "-r[2]", 0},              // "--" ends the options
      {{"s", "-", "-r", "2"}, "-r[2]", 0},                          // a lone "-" is no option
      {{"s", "-x", "-t", "123"}, "-x[-t]", 0},                      // getopt takes "-t" as -x's argument
      {{"s", "-K", "5", "-r", "1"}, "-r[1]", 1},                    // unknown option, reported once
      {{"s", "-r", "1", "-t"}, "-r[1]", 1},                         // missing argument
      {{"s", "-zh"}, "-h[]", 1},                                    // the rest of a cluster goes on
      {{"s", "-x", "a", "-x", "b"}, "-x[a]-x[b]", 0},               // repeats kept in order
  };
  for (const auto& c : cases) {
    OptionScan scan = scanOptions(c.args);
    EXPECT_EQ(render(scan), c.tokens) << c.args[1];
    EXPECT_EQ(scan.diagnostics.size(), c.diagnostics) << c.args[1];
  }
}

TEST(ScanOptions, DiagnosticTexts) {
  OptionScan scan = scanOptions({"sendurant", "-z", "-t"});
  ASSERT_EQ(scan.diagnostics.size(), 2u);
  EXPECT_EQ(scan.diagnostics[0], "sendurant: invalid option -- 'z'\n");
  EXPECT_EQ(scan.diagnostics[1], "sendurant: option requires an argument -- 't'\n");
}

TEST(ScanOptions, HelpEndsTheDiagnostics) {
  // -h ends the run when met: only complaints about what stood before it count.
  struct Case {
    std::vector<std::string> args;
    std::size_t before;
  } cases[] = {
      {{"s", "-h", "-Z"}, 0},
      {{"s", "-Z", "-h", "-Q", "-h"}, 1},
      {{"s", "-Z", "-hQ"}, 1},
      {{"s", "-Z", "-Q"}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(scanOptions(c.args).diagnosticsBeforeHelp, c.before) << c.args[1];
}

}  // namespace
