#include "job_launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <csignal>
#include <cstring>

#include "common/full_io.h"
#include "common/privilege.h"
#include "job_log.h"
#include "relay_slots.h"
#include "spool_messages.h"
#include "spool_paths.h"

std::vector<std::string> jobEnvironment(const JobStart& js) {
  std::vector<std::string> env = {
      "PATH=" + js.productHome + "/bin:/usr/local/bin:/usr/bin:/bin",
      "HOME=" + js.userHome,
      "USER=" + js.userName,
      "LOGNAME=" + js.userName,
      "SHELL=/bin/sh",
      "VL_HOME=" + js.productHome,
  };
  env.insert(env.end(), js.passEnv.begin(), js.passEnv.end());
  return env;
}

std::vector<std::string> allowedEnvironment(char** env) {
  std::vector<std::string> out;
  for (char** e = env; e && *e; ++e) {
    if (std::strncmp(*e, "TZ=", 3) == 0 || std::strncmp(*e, "LANG=", 5) == 0 || std::strncmp(*e, "LC_", 3) == 0)
      out.emplace_back(*e);
  }
  return out;
}

namespace {

/// A message with its fields filled in.
std::string formatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatMessage(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  return buf;
}

[[noreturn]] void failChild(int reportFd, int err) {
  ssize_t n = ::write(reportFd, &err, sizeof err);
  (void)n;  // the parent sees a short report as a failure anyway
  _exit(127);
}

[[noreturn]] void runJob(const JobStart& js, int outFd, int reportFd) {
  // Limits and scheduling while still root: a caller's lowered limits must
  // neither stop the job nor follow it.
  applyJobDefaults(js.defaults);

  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  // What "&" in a non-interactive shell does to a background command.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);

  int devnull = ::open("/dev/null", O_RDONLY);
  if (devnull < 0 || ::dup2(devnull, 0) < 0 || ::dup2(outFd, 1) < 0 || ::dup2(outFd, 2) < 0)
    failChild(reportFd, errno);
  if (reportFd != 3) {
    if (::dup2(reportFd, 3) < 0) failChild(reportFd, errno);
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    reportFd = 3;
  }
  ::close_range(4, ~0U, 0);
  if (devnull > 3) ::close(devnull);

  // For good, and checked: a drop that failed unnoticed would run the job as
  // root. Root's supplementary groups give way to the owner's own.
  errno = 0;
  if (!dropPrivilegesPermanently(js.uid, js.gid, js.groups)) failChild(reportFd, errno ? errno : EPERM);

  ::umask(kJobUmask);
  if (::chdir("/") != 0) failChild(reportFd, errno);

  std::vector<std::string> env = jobEnvironment(js);
  std::vector<char*> envp;
  for (auto& s2 : env) envp.push_back(s2.data());
  envp.push_back(nullptr);
  std::string line = js.commandLine;
  char sh[] = "sh", dashC[] = "-c";
  char* argv[] = {sh, dashC, line.data(), nullptr};
  ::execve("/bin/sh", argv, envp.data());
  failChild(reportFd, errno);
}

/// Copies the job's output to the log until the job and everything it
/// started have closed the pipe, holding the owner's relay slot all along.
[[noreturn]] void relayOutput(int inFd, int logFd, int slotFd, const std::string& logPath) {
  // A file size limit the caller lowered where root cannot raise it again
  // makes a write fail, never the relay end: the job would die of SIGPIPE.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  int devnull = ::open("/dev/null", O_RDWR);
  if (::dup2(inFd, 0) < 0 || ::dup2(logFd >= 0 ? logFd : devnull, 1) < 0 || ::dup2(devnull, 2) < 0 ||
      ::dup2(slotFd, 3) < 0)
    _exit(1);
  ::close_range(4, ~0U, 0);  // above all the run lock, which must not outlive the run
  JobLogWriter log(logPath, logFd >= 0 ? 1 : -1);
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(0);
    log.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool ShellJobLauncher::start(const JobStart& js, std::string& why) {
  int logFd = openJobLog(logPath_);
  if (logFd < 0) why = formatMessage(msg::kUnsafeJobLog, logPath_.c_str());
  // Without a free slot of its owner the job runs all the same, its output
  // discarded: the owner's earlier jobs still hold their relays.
  int slotFd = takeRelaySlot(js.productHome + "/spool/" + kRelaySlotsName, js.uid);
  if (slotFd < 0) {
    why += formatMessage(msg::kTooManyRelays, static_cast<unsigned>(js.uid), kRelaysPerOwner);
    if (logFd >= 0) ::close(logFd);
    logFd = -1;
  }
  auto closeBoth = [&] {
    if (logFd >= 0) ::close(logFd);
    if (slotFd >= 0) ::close(slotFd);
  };
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    why += std::strerror(errno);
    closeBoth();
    return false;
  }
  pid_t child = ::fork();
  if (child < 0) {
    int err = errno;
    closeBoth();
    ::close(report[0]);
    ::close(report[1]);
    why += std::strerror(err);
    return false;
  }
  if (child == 0) {
    ::close(report[0]);
    // A session of its own: no controlling terminal of the caller's, and the
    // caller's signals to its process group do not reach the job.
    if (::setsid() < 0) failChild(report[1], errno);
    int out[2] = {-1, -1};
    if (slotFd >= 0) {
      if (::pipe2(out, O_CLOEXEC) != 0) failChild(report[1], errno);
      pid_t relay = ::fork();
      if (relay < 0) failChild(report[1], errno);
      if (relay == 0) relayOutput(out[0], logFd, slotFd, logPath_);
    } else {
      out[1] = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
      if (out[1] < 0) failChild(report[1], errno);
    }
    pid_t job = ::fork();
    if (job < 0) failChild(report[1], errno);
    if (job == 0) runJob(js, out[1], report[1]);
    // Relay and job are reparented to init, which reaps them: neither
    // leaves a zombie behind, however long the other lives.
    _exit(0);
  }
  ::close(report[1]);
  closeBoth();
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int err = 0;
  ssize_t n;
  while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n > 0) {
    why += std::strerror(err);
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why += "the job could not be detached";
    return false;
  }
  return true;
}
