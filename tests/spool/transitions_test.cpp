#include "spool/transitions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>

#include "common/job_status.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

tSpoolEntry job(int status, int tries, int max, long changed = 100) {
  tSpoolEntry e;
  e.status = status;
  e.trycount = tries;
  e.maxtries = max;
  e.changed = changed;
  e.job = "j";
  return e;
}

TEST(Transitions, Stat) {
  struct Case {
    int status, tries, max, newStatus;
    int wantStatus, wantBefore;
  } cases[] = {
      {1, 0, 3, 6, 6, 1},
      {1, 3, 3, 1, 12, 1},    // a 1 at the maximum is a failure
      {6, 3, 3, 13, 6, 6},    // 13 never hides a transmission in progress
      {6, 1, 3, 7, 7, 6},
      {13, 3, 3, 2, 2, 13},   // only a 1 turns into 12
      {12, 3, 3, 0, 0, 12},
      {1, 0, 3, 104, 104, 1}, // three digits; the whole line is written again
  };
  for (const auto& c : cases) {
    tSpoolEntry e = job(c.status, c.tries, c.max);
    EXPECT_EQ(applyStat(e, c.newStatus, 5000), c.wantBefore);
    EXPECT_EQ(e.status, c.wantStatus) << c.status << "->" << c.newStatus;
    EXPECT_EQ(e.changed, 5000);  // also when 13 leaves a 6 in place
    EXPECT_EQ(e.trycount, c.tries);
  }
}

TEST(Transitions, Tries) {
  struct Case {
    int status, tries, max;
    const char* word;
    int wantStatus, wantTries;
  } cases[] = {
      {1, 0, 3, "+", 1, 1},
      {1, 2, 3, "+", 12, 3},   // reaching the maximum fails the job
      {12, 3, 3, "-", 12, 2},  // "-" at the maximum: one less, status kept
      {1, 1, 3, "-", 1, 1},    // "-" elsewhere holds no number: unchanged
      {7, 2, 3, "0", 1, 0},    // a sent job set back to 0 waits again
      {12, 3, 3, "0", 1, 0},
      {12, 3, 0, "0", 12, 0},  // ...unless 0 is its maximum as well
      {2, 1, 3, "2", 2, 2},
      {1, 1, 3, "-3", 1, -3},  // a sign is part of a number
      {1, 1, 3, "abc", 1, 1},
      {1, 1, 3, "5x", 1, 5},   // the number at the start of the word
  };
  for (const auto& c : cases) {
    tSpoolEntry e = job(c.status, c.tries, c.max, 77);
    applyTries(e, c.word);
    EXPECT_EQ(e.status, c.wantStatus) << c.word << " on " << c.status << "/" << c.tries;
    EXPECT_EQ(e.trycount, c.wantTries) << c.word;
    EXPECT_EQ(e.changed, 77);
  }
}

TEST(Transitions, DispatchMarkCountsTheTryThenMarks) {
  tSpoolEntry e = job(2, 1, 3);
  EXPECT_EQ(applyDispatchMark(e, 900), 2);
  EXPECT_EQ(e.trycount, 2);
  EXPECT_EQ(e.status, JS_DISPATCHED);
  EXPECT_EQ(e.changed, 900);

  // At the maximum the count gives 12, which the mark then replaces.
  tSpoolEntry last = job(1, 2, 3);
  EXPECT_EQ(applyDispatchMark(last, 900), JS_FAILED);
  EXPECT_EQ(last.status, JS_DISPATCHED);

  tSpoolEntry sending = job(6, 0, 3);
  applyDispatchMark(sending, 900);
  EXPECT_EQ(sending.status, JS_SENDING);
}

TEST(Transitions, CandidateAndDue) {
  struct Case {
    int status, tries, max;
    bool candidate;
  } cases[] = {
      {1, 0, 3, true},  {2, 2, 3, true},  {6, 1, 3, true},   {13, 1, 3, true}, {8, 0, 1, true},
      {0, 0, 1, true},  {7, 0, 3, false}, {12, 0, 3, false}, {14, 0, 3, false},
      {1, 3, 3, false}, {1, 4, 3, false}, {1, 0, 0, false},  // maxtries 0 is never started
  };
  for (const auto& c : cases) EXPECT_EQ(isCandidate(job(c.status, c.tries, c.max)), c.candidate) << c.status;
  EXPECT_TRUE(isDue(job(1, 0, 3, 1000), 1600, 600));
  EXPECT_FALSE(isDue(job(1, 0, 3, 1000), 1599, 600));
  EXPECT_TRUE(isDue(job(1, 0, 3, 1000), 1000, 0));
  EXPECT_FALSE(isDue(job(1, 0, 3, LONG_MAX), 1000, 600));  // a hand-edited time far ahead
  EXPECT_TRUE(isDue(job(1, 0, 3, LONG_MIN + 1), 1000, 600));
}

TEST(Transitions, CandidatesInNumericOrder) {
  std::vector<Candidate> c = {
      {0, 5, 0, "a", 0}, {1, 3, 2, "b", 0}, {2, 3, 0, "d", 0}, {3, 3, 0, "c", 0},
      {4, 100, 0, "e", 0}, {5, 99, 0, "f", 0},
  };
  sortCandidates(c);
  std::vector<std::string> order;
  for (auto& x : c) order.push_back(x.job);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "d", "b", "a", "f", "e"}));
}

// For values of 0 to 99 the order is the one the sort utility gives to the
// "%02d\t%02d\t%s" candidate lines.
TEST(Transitions, SameFirstCandidateAsTheSortUtility) {
  TestDir dir;
  unsigned seed = 12345;
  auto rnd = [&](int n) {
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
  };
  for (int round = 0; round < 20; ++round) {
    std::vector<Candidate> c;
    std::string text;
    for (int i = 0; i < 8; ++i) {
      Candidate x{static_cast<std::size_t>(i), rnd(100), rnd(4), "job" + std::to_string(rnd(50)), 0};
      char line[64];
      std::snprintf(line, sizeof line, "%02d\t%02d\t%s\n", x.priority, x.trycount, x.job.c_str());
      text += line;
      c.push_back(x);
    }
    std::string in = dir.write("cand", text), sorted;
    ASSERT_EQ(runCommand("LC_ALL=C sort " + in + " | head -n 1", &sorted), 0);
    sortCandidates(c);
    char first[64];
    std::snprintf(first, sizeof first, "%02d\t%02d\t%s\n", c[0].priority, c[0].trycount, c[0].job.c_str());
    EXPECT_EQ(sorted, first);
  }
}

TEST(Transitions, LeadingNumberOfAWord) {
  bool held = false;
  EXPECT_EQ(leadingNumber("12", held), 12);
  EXPECT_TRUE(held);
  EXPECT_EQ(leadingNumber("x", held), 0);
  EXPECT_FALSE(held);
  EXPECT_EQ(leadingNumber(" -4z"), -4);
  EXPECT_FALSE(leadingNumber("99999999999"));
}

TEST(Transitions, CountWordsOfStatAndTries) {
  struct Case {
    const char* word;
    std::optional<int> want;
  } cases[] = {
      {"0", 0}, {"7", 7}, {"07", 7}, {"104", 104}, {"2147483647", 2147483647},
      {"2147483648", std::nullopt}, {"99999999999", std::nullopt}, {"18446744073709551617", std::nullopt},
      {"-1", std::nullopt}, {"+7", std::nullopt}, {" 7", std::nullopt}, {"7x", std::nullopt},
      {"x", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(queueCountWord(c.word), c.want) << c.word;
}

}  // namespace
