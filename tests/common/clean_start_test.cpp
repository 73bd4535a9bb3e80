#include "common/clean_start.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

#include "tests/support/test_dir.h"

namespace {

TEST(CleanStart, DispositionFromTheAllowlist) {
  const std::vector<int> ignored = {SIGPIPE, SIGTSTP, SIGINT};
  struct Case {
    int sig;
    StartDisposition want;
  } cases[] = {
      {SIGPIPE, StartDisposition::Ignore},   {SIGTSTP, StartDisposition::Ignore},
      {SIGINT, StartDisposition::Ignore},    {SIGTERM, StartDisposition::Default},
      {SIGCHLD, StartDisposition::Default},  // a caller's SIG_IGN would make children vanish unwaited
      {SIGVTALRM, StartDisposition::Default}, {SIGRTMIN + 1, StartDisposition::Default},
  };
  for (const auto& c : cases) EXPECT_EQ(startDispositionFor(c.sig, ignored), c.want) << c.sig;
  EXPECT_EQ(startDispositionFor(SIGPIPE, {}), StartDisposition::Default);
}

TEST(CleanStart, CatchableSignalsAreAllButKillAndStop) {
  auto all = catchableSignals();
  auto has = [&](int s) { return std::find(all.begin(), all.end(), s) != all.end(); };
  EXPECT_FALSE(has(SIGKILL));
  EXPECT_FALSE(has(SIGSTOP));
  for (int s : {SIGHUP, SIGTERM, SIGTSTP, SIGTTOU, SIGCONT, SIGRTMAX}) EXPECT_TRUE(has(s)) << s;
  EXPECT_EQ(all.size(), static_cast<std::size_t>(NSIG - 3));  // 1 .. NSIG-1 without two
}

TEST(CleanStart, OutputGuardByFileType) {
  struct Case {
    mode_t mode;
    bool terminal;
    OutputGuard want;
  } cases[] = {
      {S_IFREG | 0644, false, OutputGuard::Keep},   // a log file: no reader to wait on
      {S_IFIFO | 0600, false, OutputGuard::Reopen},  // a pipe nobody reads fills up
      {S_IFSOCK | 0777, false, OutputGuard::Reopen},
      {S_IFCHR | 0620, true, OutputGuard::Reopen},   // a terminal stopped by ^S or never read
      {S_IFCHR | 0666, false, OutputGuard::Keep},    // /dev/null
      {S_IFDIR | 0755, false, OutputGuard::Keep},
  };
  for (const auto& c : cases) EXPECT_EQ(outputGuardFor(c.mode, c.terminal), c.want) << std::oct << c.mode;
}

// Runs `body` in a child and returns its exit status: the state under test
// is process-wide.
template <typename F>
int inChild(F body) {
  pid_t pid = ::fork();
  if (pid == 0) _exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

bool isIgnored(int sig) {
  struct sigaction sa {};
  ::sigaction(sig, nullptr, &sa);
  return sa.sa_handler == SIG_IGN;
}

TEST(CleanStart, TakesNothingOfTheCallersState) {
  int rc = inChild([] {
    // What a caller may set up before exec.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGTERM, SIG_IGN);
    std::signal(SIGCHLD, SIG_IGN);
    itimerval v{{0, 0}, {3600, 0}};
    setitimer(ITIMER_VIRTUAL, &v, nullptr);
    setitimer(ITIMER_REAL, &v, nullptr);
    prctl(PR_SET_TIMERSLACK, 40UL * 1000 * 1000 * 1000, 0, 0, 0);

    CleanStartPlan plan;
    plan.ignoredSignals = {SIGPIPE, SIGTSTP};
    cleanStart(plan);

    int bad = 0;
    sigset_t now;
    sigprocmask(SIG_SETMASK, nullptr, &now);
    if (sigismember(&now, SIGTERM) || sigismember(&now, SIGUSR1)) bad |= 1;
    if (isIgnored(SIGTERM) || isIgnored(SIGCHLD)) bad |= 2;
    if (!isIgnored(SIGPIPE) || !isIgnored(SIGTSTP)) bad |= 4;
    itimerval left{};
    getitimer(ITIMER_VIRTUAL, &left);
    if (left.it_value.tv_sec != 0 || left.it_value.tv_usec != 0) bad |= 8;
    getitimer(ITIMER_REAL, &left);
    if (left.it_value.tv_sec != 0 || left.it_value.tv_usec != 0) bad |= 8;
    if (prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0) != static_cast<int>(kDefaultTimerSlackNs)) bad |= 16;
    return bad;
  });
  EXPECT_EQ(rc, 0) << "1 mask, 2 defaults, 4 ignored, 8 timers, 16 slack";
}

TEST(CleanStart, LiftsTheLimitsItIsAskedTo) {
  // A soft limit the caller lowered goes up to the hard one, which any
  // process may do; a hard one goes only where root has CAP_SYS_RESOURCE.
  struct Case {
    const char* what;
    int resource;
    rlim_t low;
    bool CleanStartPlan::*lift;
  } cases[] = {
      {"CPU time", RLIMIT_CPU, 1, &CleanStartPlan::liftCpuTimeLimit},
      {"file size", RLIMIT_FSIZE, 9, &CleanStartPlan::liftFileSizeLimit},
  };
  for (const Case& c : cases) {
    int rc = inChild([&c] {
      rlimit low{c.low, RLIM_INFINITY};
      setrlimit(c.resource, &low);
      CleanStartPlan plan;
      plan.*c.lift = true;
      cleanStart(plan);
      rlimit now{};
      getrlimit(c.resource, &now);
      return now.rlim_cur == RLIM_INFINITY ? 0 : 1;
    });
    EXPECT_EQ(rc, 0) << c.what;
  }
}

TEST(CleanStart, OomScoreFromTheCallers) {
  struct Case {
    int inherited, want;
  } cases[] = {
      {1000, 0},    // the caller's "kill me first" is not root's run's
      {1, 0},
      {0, 0},
      {-500, -500},  // only root lowers it: an administrator's choice stays
      {-1000, -1000},
  };
  for (const Case& c : cases) EXPECT_EQ(startOomScoreAdj(c.inherited), c.want) << c.inherited;
}

TEST(CleanStart, PutsARaisedOomScoreBack) {
  int rc = inChild([] {
    int fd = ::open("/proc/self/oom_score_adj", O_WRONLY);
    if (fd < 0 || ::write(fd, "700\n", 4) != 4) return 1;
    ::close(fd);
    CleanStartPlan plan;
    plan.resetRaisedOomScore = true;
    cleanStart(plan);
    char buf[16] = "";
    fd = ::open("/proc/self/oom_score_adj", O_RDONLY);
    if (fd < 0 || ::read(fd, buf, sizeof buf - 1) <= 0) return 2;
    return std::string(buf) == "0\n" ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
}

TEST(CleanStart, ClosesTheCallersDescriptorsAboveTwo) {
  int extra = ::open("/dev/null", O_RDONLY);  // no close-on-exec: as a caller leaves one
  ASSERT_GE(extra, 3);
  int high = ::dup2(extra, 200);
  ASSERT_EQ(high, 200);
  int rc = inChild([&] {
    CleanStartPlan plan;
    plan.closeInheritedFds = true;
    cleanStart(plan);
    if (::fcntl(extra, F_GETFD) != -1 || ::fcntl(high, F_GETFD) != -1) return 1;
    return ::fcntl(STDERR_FILENO, F_GETFD) == -1 ? 2 : 0;
  });
  EXPECT_EQ(rc, 0);
  ::close(extra);
  ::close(high);
}

TEST(CleanStart, StandardErrorNeverWaitsWhenAsked) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  int rc = inChild([&] {
    ::alarm(10);  // a write that blocks ends the child instead of the test
    ::dup2(p[1], STDERR_FILENO);
    CleanStartPlan plan;
    plan.nonBlockingOutput = true;
    cleanStart(plan);
    char buf[4096];
    std::memset(buf, 'x', sizeof buf);
    for (int i = 0; i < 64; ++i) (void)::write(STDERR_FILENO, buf, sizeof buf);
    return ::write(STDERR_FILENO, "y", 1) == -1 && errno == EAGAIN ? 0 : 1;
  });
  EXPECT_EQ(rc, 0);
  ::close(p[0]);
  ::close(p[1]);
}

TEST(MakeOutputNonBlocking, AFullPipeCostsOnlyTheText) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  int callers = ::dup(p[1]);  // the caller's own description of the pipe
  int rc = inChild([&] {
    ::alarm(10);  // a write that blocks ends the child instead of the test
    if (makeOutputNonBlocking(p[1]) != OutputGuard::Reopen) return 1;
    // Nobody reads: the pipe fills and a further write fails at once.
    char buf[4096];
    std::memset(buf, 'x', sizeof buf);
    for (int i = 0; i < 64; ++i)
      if (::write(p[1], buf, sizeof buf) < 0 && errno != EAGAIN) return 2;
    if (::write(p[1], "y", 1) != -1 || errno != EAGAIN) return 3;
    return 0;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(::fcntl(callers, F_GETFL) & O_NONBLOCK, 0) << "the caller's description changed";
  ::close(callers);
  ::close(p[0]);
  ::close(p[1]);
}

TEST(MakeOutputNonBlocking, ASocketBecomesNull) {
  // No description of its own can be had for a socket: nothing goes there.
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  EXPECT_EQ(makeOutputNonBlocking(sv[1]), OutputGuard::Reopen);
  struct stat st {}, null {};
  ASSERT_EQ(::fstat(sv[1], &st), 0);
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev);
  ::close(sv[0]);
  ::close(sv[1]);
}

TEST(MakeOutputNonBlocking, ARegularFileStaysAsItWas) {
  TestDir dir;
  int fd = ::open(dir.file("log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ASSERT_GE(fd, 0);
  struct stat before {}, after {};
  ::fstat(fd, &before);
  EXPECT_EQ(makeOutputNonBlocking(fd), OutputGuard::Keep);
  ::fstat(fd, &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_NE(::fcntl(fd, F_GETFL) & O_APPEND, 0);
  ::close(fd);
}

}  // namespace
