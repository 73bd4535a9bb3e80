#pragma once

// Starting other programs from the setuid programs: always by absolute path,
// with the arguments passed directly (never through a shell), a fixed
// environment built from scratch, and no descriptors inherited beyond 0-2.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct SpawnRequest {
  std::string path;               // absolute path of the program
  std::vector<std::string> argv;  // argv[0] included
  std::vector<std::string> env;   // "NAME=value" entries, the child's whole environment
  std::optional<uid_t> uid;       // with gid: drop to these ids for good in the child
  std::optional<gid_t> gid;
  std::string appendOutputTo;     // non-empty: stdout and stderr appended to this file
  bool wait = true;
};

struct SpawnResult {
  pid_t pid = -1;       // -1: no child was started
  int exitStatus = -1;  // with wait: the child's exit status, -1 when it did not exit normally
};

/// Starts the program. In the child, a failure before exec (the id drop, the
/// output file, the exec itself) ends it with status 127. A relative path is
/// refused (pid -1, errno EINVAL).
SpawnResult spawnProgram(const SpawnRequest& request);

/// The fixed environment for children of the setuid programs: PATH set to
/// `pathValue`, and from `current` only TZ, LANG, LC_*, LOGNAME and USER.
std::vector<std::string> cleanEnvironment(const std::string& pathValue, char** current);
