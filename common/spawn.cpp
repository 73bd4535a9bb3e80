/*
 * spawnProgram builds argv and envp before fork. The child then resets signals, drops ids,
 * redirects output, closes descriptors above 2 and execs, while the parent may wait for it.
 * cleanEnvironment supplies the minimal environment a request carries.
 */
#include "spawn.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "privilege.h"

namespace {

void closeInheritedDescriptors() {
#ifdef SYS_close_range
  // close_range from 3 up to the highest number closes everything past stdio in one call. Where it
  // is missing or fails, the loop closes each number up to the open-file limit, capped at 65536.
  if (::syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
  long max = ::sysconf(_SC_OPEN_MAX);
  if (max < 0 || max > 65536) max = 65536;
  for (long fd = 3; fd < max; ++fd) ::close(static_cast<int>(fd));
}

// Signal dispositions set to ignore survive exec; the child starts clean.
void resetSignals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP) continue;
    std::signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void runChild(const SpawnRequest& r, char* const* argv, char* const* envp) {
  resetSignals();
  // The drop happens only when both uid and gid are set. A failed drop ends the child before any
  // file is opened or program run.
  if (r.uid && r.gid && !dropPrivilegesPermanently(*r.uid, *r.gid)) ::_exit(127);
  if (!r.appendOutputTo.empty()) {
    // Opened after the drop, so the file is reached with the child's own rights.
    int fd = ::open(r.appendOutputTo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0644);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(127);
    if (fd > 2) ::close(fd);
  }
  closeInheritedDescriptors();
  ::execve(r.path.c_str(), argv, envp);
  ::_exit(127);
}

}  // namespace

SpawnResult spawnProgram(const SpawnRequest& r) {
  SpawnResult result;
  if (r.path.empty() || r.path[0] != '/' || r.argv.empty()) {
    errno = EINVAL;
    return result;
  }
  // Everything the child needs is built before fork: the child of a
  // possibly multi-threaded parent may only make async-signal-safe calls.
  std::vector<char*> argv, envp;
  for (const auto& a : r.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : r.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid < 0) return result;
  if (pid == 0) runChild(r, argv.data(), envp.data());
  result.pid = pid;
  if (!r.wait) return result;
  int status = 0;
  pid_t w;
  do {
    w = ::waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  if (w == pid && WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  return result;
}

std::vector<std::string> cleanEnvironment(const std::string& pathValue, char** current) {
  std::vector<std::string> env{"PATH=" + pathValue};
  if (current == nullptr) return env;
  // Entries are matched by prefix only, so "LC_ALL=C" passes and "LANGUAGE=en" does not.
  for (char** e = current; *e != nullptr; ++e) {
    const char* s = *e;
    if (std::strncmp(s, "TZ=", 3) == 0 || std::strncmp(s, "LANG=", 5) == 0 || std::strncmp(s, "LC_", 3) == 0 ||
        std::strncmp(s, "LOGNAME=", 8) == 0 || std::strncmp(s, "USER=", 5) == 0) {
      if (std::strchr(s, '=') != nullptr) env.emplace_back(s);
    }
  }
  return env;
}
