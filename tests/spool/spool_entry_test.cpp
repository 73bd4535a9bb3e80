#include "spool/spool_entry.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

tSpoolEntry entry(int status, int prio, int tries, int max, int uid, long changed, std::string from, std::string to,
                  std::string job) {
  tSpoolEntry e;
  e.status = status;
  e.priority = prio;
  e.trycount = tries;
  e.maxtries = max;
  e.uid = uid;
  e.changed = changed;
  e.from_name = std::move(from);
  e.to_name = std::move(to);
  e.job = std::move(job);
  return e;
}

TEST(SpoolEntry, FormatsEveryFieldByteExact) {
  struct Case {
    tSpoolEntry e;
    const char* line;
  } cases[] = {
      {entry(1, 5, 0, 3, 0, 1700000000, "Alice", "Bob", "a17"), "01\t05\t00\t03\t00\t1700000000\tAlice\tBob\ta17\n"},
      // Two digits are a minimum: 100 and more take more characters.
      {entry(12, 100, 103, 99, 65534, 5, "F", "T", "j"), "12\t100\t103\t99\t65534\t5\tF\tT\tj\n"},
      {entry(1, -3, 0, 3, 1000, 0, "F", "T", "j"), "01\t-3\t00\t03\t1000\t0\tF\tT\tj\n"},
      // Names are cut to their first 20 bytes.
      {entry(1, 0, 0, 3, 0, 1, "ABCDEFGHIJKLMNOPQRSTUVWXY", std::string(20, 'x'), "j"),
       "01\t00\t00\t03\t00\t1\tABCDEFGHIJKLMNOPQRST\txxxxxxxxxxxxxxxxxxxx\tj\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatSpoolEntry(c.e), c.line);
}

TEST(SpoolEntry, ParseGivesBackWhatFormatWrote) {
  tSpoolEntry cases[] = {
      entry(1, 5, 0, 3, 0, 1700000000, "Alice", "Bob", "a17"),
      entry(12, 100, 103, 99, 65534, 5, "Mr Long Name", "T", "job.with-dots"),
      entry(0, -3, 0, 0, 1000, 0, std::string(20, 'n'), "x y", std::string(255, 'j')),
  };
  for (const auto& e : cases) {
    std::string line = formatSpoolEntry(e);
    auto back = parseSpoolEntry(line);
    ASSERT_TRUE(back) << line;
    EXPECT_EQ(formatSpoolEntry(*back), line);
    EXPECT_EQ(back->uid, e.uid);
    EXPECT_EQ(back->job, e.job);
  }
}

TEST(SpoolEntry, LinesThatAreNotJobLines) {
  const char* cases[] = {
      "# 01\t05\t00\t03\t00\t1\tA\tB\tjob\n",       // a comment ending like a job line
      "01\t05\t00\t03\t00\t1\tA\tB\n",              // eight fields
      "01\t05\t00\t03\t00\t1\tA\tB\tjob\textra\n",  // ten fields
      "01\t05\tx\t03\t00\t1\tA\tB\tjob\n",          // a field that is not a number
      "01\t05\t00\t03\t-1\t1\tA\tB\tjob\n",         // a negative uid
      "01\t05\t00\t03\t4294967295\t1\tA\tB\tjob\n", // a uid out of range
      "01\t05\t00\t03\t00\t1\t\tB\tjob\n",          // an empty name
      "01\t05\t00\t03\t00\t1\tABCDEFGHIJKLMNOPQRSTU\tB\tjob\n",  // a name of 21 bytes
      "01\t05\t00\t03\t00\t1\tA\tB\ta b\n",         // a job name with a blank
      "01\t05\t00\t03\t00\t1\tA\tB\t..\n",          // a job name that leaves the directory
      "01\t05\t00\t03\t00\t1\tA\tB\tjob\r\n",       // a carriage return in the job name
      " 01\t05\t00\t03\t00\t1\tA\tB\tjob\n",        // a leading blank
      "",
  };
  for (const char* line : cases) {
    EXPECT_FALSE(parseSpoolEntry(line)) << line;
  }
}

TEST(SpoolEntry, JobOfALineWithOrWithoutLineFeed) {
  for (const char* line : {"01\t05\t00\t03\t00\t1\tA\tB\tjob\n", "01\t05\t00\t03\t00\t1\tA\tB\tjob"}) {
    auto e = parseSpoolEntry(line);
    ASSERT_TRUE(e) << line;
    EXPECT_EQ(e->job, "job");
  }
}

}  // namespace

TEST(SpoolEntry, NumbersBeyondTheirRangeAreRefusedNotWrapped) {
  struct Case {
    const char* text;
    std::optional<long> want;
  } cases[] = {
      {"18446744073709551617", std::nullopt},  // 2^64 + 1 would wrap to 1
      {"9223372036854775808", std::nullopt},   // one past the largest long
      {"99999999999999999999999", std::nullopt},
      {"9223372036854775807", 9223372036854775807L},
      {"-9223372036854775807", -9223372036854775807L},
      {"007", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(parseQueueNumber(c.text, LONG_MIN + 1, LONG_MAX), c.want) << c.text;
  EXPECT_EQ(parseQueueNumber("18446744073709551617", 0, 0x7fffffffL), std::nullopt);
}
