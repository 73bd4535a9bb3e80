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
/// identity and its last kStatusTail bytes (the whole file when it is
/// smaller), from a line start. None when it is absent or not a regular file.
struct StatusFile {
  struct stat st;
  std::string content;
};
inline constexpr std::size_t kStatusTail = 1 << 20;
std::optional<StatusFile> readStatusFile(const std::string& statusDir, const std::string& job);

/// A status file whose word counts for the job of user `owner`: a plain
/// file with one name, made by root or by that user. Another name of some
/// other user's file, or a file planted by another user, says nothing.
bool isJobsOwnStatusFile(const StatusFile& sf, uid_t owner);

/// Did the run that wrote the last "PROCID: " line send the fax? Its last
/// status entry is the closing "STATUS: SENT ..." entry, which a run that
/// failed follows with a "FAILED ..." entry.
bool statusReportsSent(const std::string& content);
