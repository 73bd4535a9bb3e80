#include "send/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

TEST(TerminationSignal, RecordedFirstThenPendingTermFirst) {
  struct Case {
    int recorded;
    std::vector<int> pending;
    int want;
  } cases[] = {
      {0, {}, 0},
      {SIGTERM, {}, SIGTERM},
      {SIGUSR1, {SIGTERM}, SIGUSR1},  // the one the handler saw first
      {0, {SIGTERM}, SIGTERM},
      {0, {SIGUSR1}, SIGUSR1},
      {0, {SIGUSR1, SIGTERM}, SIGTERM},
      {0, {SIGHUP, SIGALRM}, 0},
      {SIGHUP, {}, 0},
  };
  for (const auto& c : cases) {
    sigset_t set;
    sigemptyset(&set);
    for (int s : c.pending) sigaddset(&set, s);
    EXPECT_EQ(terminationSignalOf(c.recorded, set), c.want) << c.recorded;
  }
}

// Nothing from the caller's terminal or a broken output pipe may stop or
// kill the run; SIGTERM and SIGUSR1 keep their meaning.
TEST(SenderCleanStart, TheAllowlist) {
  CleanStartPlan plan = senderCleanStart();
  auto& ig = plan.ignoredSignals;
  for (int s : {SIGINT, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGXFSZ})
    EXPECT_NE(std::find(ig.begin(), ig.end(), s), ig.end()) << s;
  for (int s : {SIGTERM, SIGUSR1, SIGALRM, SIGSEGV, SIGCHLD})
    EXPECT_EQ(std::find(ig.begin(), ig.end(), s), ig.end()) << s;
  EXPECT_TRUE(plan.liftCpuTimeLimit);
  EXPECT_TRUE(plan.liftFileSizeLimit);
  EXPECT_TRUE(plan.resetRaisedOomScore);
  EXPECT_TRUE(plan.closeInheritedFds);
  EXPECT_TRUE(plan.nonBlockingOutput);
}

}  // namespace
