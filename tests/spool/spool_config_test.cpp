#include "spool/spool_config.h"

#include <gtest/gtest.h>

#include "tests/support/test_dir.h"

namespace {

TEST(SpoolConfig, KeysAndLineRules) {
  struct Case {
    const char* text;
    long long retryWait;
    int retries;
  } cases[] = {
      {"RetryWait 5\nRetries 3\n", 300, 3},
      {"RetryWaitX 2\n", 120, 9},            // the key is a prefix of the line
      {"# RetryWait 5\n#Retries 1\n", 7, 9},  // comments set nothing
      {" RetryWait 5\n", 7, 9},               // nor does a key behind a blank
      {"Retries\n", 7, 0},                    // a key without a number sets 0
      {"Retries 2\nRetries 4\n", 7, 4},       // the later line wins
      {"RetryWait=3\nRetries -1\n", 0, -1},   // one word, no number: 0
  };
  for (const auto& c : cases) {
    TestDir dir;
    SpoolConfig cfg;
    cfg.retryWaitSecs = 7;
    cfg.retries = 9;
    readSpoolConfig(dir.write("config", c.text), cfg);
    EXPECT_EQ(cfg.retryWaitSecs, c.retryWait) << c.text;
    EXPECT_EQ(cfg.retries, c.retries) << c.text;
  }
}

TEST(SpoolConfig, MissingFileChangesNothing) {
  SpoolConfig cfg;
  cfg.retries = 4;
  readSpoolConfig("/nonexistent/config", cfg);
  EXPECT_EQ(cfg.retries, 4);
  EXPECT_EQ(cfg.retryWaitSecs, 0);
}

}  // namespace
