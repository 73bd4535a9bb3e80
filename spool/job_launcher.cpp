#include "job_launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "common/full_io.h"
#include "common/privilege.h"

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

int ShellJobLauncher::openJobLog(std::string& warning) const {
  // Opened by root, never through a link, and used only if it is root's own
  // plain file: a file planted by another user would let them read every
  // job's output or turn a job's output against the owner's files. Older
  // installs left it readable by all; it becomes root's alone.
  int fd = ::open(logPath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                  0600);
  if (fd >= 0) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 &&
        ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0)) {
      ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
      return fd;
    }
    ::close(fd);
  }
  warning = "\nvlspool: Unsafe job log " + logPath_ + " - job output discarded!\n";
  return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
}

namespace {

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
/// started have closed the pipe.
[[noreturn]] void relayOutput(int inFd, int logFd) {
  if (::dup2(inFd, 0) < 0 || ::dup2(logFd, 1) < 0) _exit(1);
  int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull >= 0 && devnull != 2) ::dup2(devnull, 2);
  ::close_range(3, ~0U, 0);  // above all the run lock, which must not outlive the run
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(0);
    // A full disk loses output, never the job.
    (void)writeFully(1, buf, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool ShellJobLauncher::start(const JobStart& js, std::string& why) {
  std::string warning;
  int logFd = openJobLog(warning);
  if (!warning.empty()) why = warning;
  if (logFd < 0) {
    why += "can't open /dev/null";
    return false;
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(logFd);
    why += std::strerror(errno);
    return false;
  }
  pid_t child = ::fork();
  if (child < 0) {
    int err = errno;
    ::close(logFd);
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
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) failChild(report[1], errno);
    pid_t relay = ::fork();
    if (relay < 0) failChild(report[1], errno);
    if (relay > 0) _exit(0);  // relay and job are reparented and never our zombies
    pid_t job = ::fork();
    if (job < 0) failChild(report[1], errno);
    if (job == 0) {
      ::close(out[0]);
      runJob(js, out[1], report[1]);
    }
    relayOutput(out[0], logFd);
  }
  ::close(report[1]);
  ::close(logFd);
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
