#pragma once

// Is a process id a live run of the sender working on a given job? The
// process id comes from a status file that others may write, and ids are
// reused, so the spooler signals a process, or holds back a dispatch, only
// when the process runs the installed sender and has the job's status file
// open.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

/// The process id on the last line of `content` that begins with "PROCID: ".
std::optional<long> lastProcId(const std::string& content);

class ProcessInspector {
 public:
  virtual ~ProcessInspector() = default;
  /// True when `pid` is alive, runs the program at `senderPath` and has the
  /// file `statusFile` (device and inode) open.
  virtual bool isLiveSender(pid_t pid, const std::string& senderPath, const struct stat& statusFile) = 0;
  /// Sends SIGTERM to `pid` only if it is still such a sender. Returns 0 or
  /// the system error number; `verified` is false when it was not a sender.
  virtual int terminateSender(pid_t pid, const std::string& senderPath, const struct stat& statusFile,
                              bool& verified) = 0;
};

/// Looks through /proc, holding a pidfd so the id cannot be reused between
/// the check and the signal.
class ProcInspector : public ProcessInspector {
 public:
  bool isLiveSender(pid_t pid, const std::string& senderPath, const struct stat& statusFile) override;
  int terminateSender(pid_t pid, const std::string& senderPath, const struct stat& statusFile,
                      bool& verified) override;
};

/// The status file <statusDir>/<job>, opened without following a link: its
/// content and identity. None when it is absent or not a regular file.
struct StatusFile {
  struct stat st;
  std::string content;
};
std::optional<StatusFile> readStatusFile(const std::string& statusDir, const std::string& job);
