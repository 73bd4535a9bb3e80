#include "clean_start.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <string_view>

#include "common/numbers.h"

std::vector<int> catchableSignals() {
  std::vector<int> all;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) all.push_back(sig);
  return all;
}

StartDisposition startDispositionFor(int sig, const std::vector<int>& ignored) {
  return std::find(ignored.begin(), ignored.end(), sig) != ignored.end() ? StartDisposition::Ignore
                                                                         : StartDisposition::Default;
}

void clearInheritedTimers() {
  const itimerval off{};
  for (int which : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF}) ::setitimer(which, &off, nullptr);
}

bool resetTimerSlack() { return ::prctl(PR_SET_TIMERSLACK, kDefaultTimerSlackNs, 0, 0, 0) == 0; }

namespace {

void liftLimit(int resource) {
  rlimit none{RLIM_INFINITY, RLIM_INFINITY};
  if (::setrlimit(resource, &none) == 0) return;
  // Without the right to raise the hard limit, the soft one goes up to it.
  rlimit now{};
  if (::getrlimit(resource, &now) != 0) return;
  now.rlim_cur = now.rlim_max;
  ::setrlimit(resource, &now);
}

}  // namespace

void liftCpuTimeLimit() { liftLimit(RLIMIT_CPU); }

void liftFileSizeLimit() { liftLimit(RLIMIT_FSIZE); }

int startOomScoreAdj(int inherited) { return inherited > 0 ? 0 : inherited; }

bool resetRaisedOomScore() {
  int fd = ::open("/proc/self/oom_score_adj", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[16] = "";
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  std::string_view text(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  auto read = parseBoundedLong(text, -1000, 1000);
  bool ok = read.has_value();
  if (ok) {
    int now = static_cast<int>(*read);
    int want = startOomScoreAdj(now);
    if (want != now) {
      const std::string text = std::to_string(want) + "\n";
      ok = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    }
  }
  ::close(fd);
  return ok;
}

void closeInheritedDescriptors() {
  if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
  // Kernels before 5.9: every descriptor up to the limit.
  long last = ::sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (last > 0 ? last : 1024); ++fd) ::close(static_cast<int>(fd));
}

void cleanStart(const CleanStartPlan& plan) {
  for (int sig : catchableSignals()) {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = startDispositionFor(sig, plan.ignoredSignals) == StartDisposition::Ignore ? SIG_IGN : SIG_DFL;
    // The C library's own signals refuse a change (EINVAL): nothing to do.
    (void)::sigaction(sig, &sa, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  clearInheritedTimers();
  (void)resetTimerSlack();
  if (plan.liftCpuTimeLimit) liftCpuTimeLimit();
  if (plan.liftFileSizeLimit) liftFileSizeLimit();
  if (plan.resetRaisedOomScore) (void)resetRaisedOomScore();
  // Before the output guard, whose own descriptors are made after this.
  if (plan.closeInheritedFds) closeInheritedDescriptors();
  if (plan.nonBlockingOutput) {
    makeOutputNonBlocking(STDOUT_FILENO);
    makeOutputNonBlocking(STDERR_FILENO);
  }
}

OutputGuard outputGuardFor(mode_t mode, bool isTerminal) {
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return OutputGuard::Reopen;
  if (S_ISCHR(mode) && isTerminal) return OutputGuard::Reopen;
  return OutputGuard::Keep;
}

OutputGuard makeOutputNonBlocking(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return OutputGuard::Keep;  // closed: nothing to write to
  OutputGuard guard = outputGuardFor(st.st_mode, ::isatty(fd) == 1);
  if (guard == OutputGuard::Keep) return guard;
  // Opening the descriptor's own /proc entry reaches the very pipe or
  // terminal it is open on, whatever its name now stands for. For a socket
  // (or a FIFO with no reader left) the open fails: nothing is written there.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int mine = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (mine < 0) mine = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (mine < 0) return guard;
  ::dup2(mine, fd);  // dup2 leaves fd without close-on-exec: children share it
  ::close(mine);
  return guard;
}
