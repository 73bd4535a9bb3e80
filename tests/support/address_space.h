#pragma once

// Runs a piece of a test in a child process whose address space has room
// for what is mapped now and `roomBytes` more (RLIMIT_AS), so that memory
// runs out inside the code under test. The child's answer is its exit
// status: the body's number, or 1 for an exception that left it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

/// The body's answer, 1 when an exception left it, or -1 when the child
/// did not exit by itself (a signal, such as an abort).
inline int RunWithAddressSpaceRoom(unsigned long roomBytes, const std::function<int()>& body) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    statm >> pages;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + roomBytes;
    setrlimit(RLIMIT_AS, &limit);
    int code = 0;
    try {
      code = body();
    } catch (...) {
      code = 1;
    }
    _exit(code);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
