#pragma once

// Is a process id a live run of the sender working on a given job? The
// process id comes from a status file, and ids are reused, so the spooler
// signals a process, or holds back a dispatch, only when the process holds
// the job's status file open for writing, as the job's sender does for its
// whole run (a descriptor for reading, which any process may have inherited,
// proves nothing); it holds back a dispatch only for a process that is also
// the job's own run: its owner's or root's, started after the dispatch.
// Which program file the process runs is not asked: a sender keeps running
// while an upgrade replaces the installed program.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <string>

/// The process id on the last line of `content` that begins with "PROCID: ".
std::optional<long> lastProcId(const std::string& content);

/// The run of a job that a live sender must be: its owner, and the time of
/// the dispatch that started it (0 when the queue line does not tell it).
struct SenderRun {
  uid_t owner;
  long dispatchedAt;
};

/// The real user id on the "Uid:" line of a /proc/PID/status text.
std::optional<uid_t> realUidOfProcStatus(const std::string& text);
/// The start time in clock ticks after boot (field 22) of a /proc/PID/stat
/// text; the command name in field 2 may hold blanks and parentheses.
std::optional<long> startTicksOfProcStat(const std::string& text);
/// The boot time in seconds since the epoch, from the "btime" line of /proc/stat.
std::optional<long> bootTimeOfProcStat(const std::string& text);

/// The open flags on the "flags:" line of a /proc/PID/fdinfo/N text.
std::optional<int> openFlagsOfFdinfo(const std::string& text);
/// Whether open flags allow writing (O_WRONLY or O_RDWR).
bool opensForWriting(int flags);

/// Process start times from /proc are whole seconds of a boot time that is
/// itself cut to the second: up to this much earlier than the true start.
inline constexpr long kProcStartSlackSecs = 2;

/// May a process with real user `realUid`, started at `startSecs` (seconds
/// since the epoch, as /proc tells it), be the sender of `run`? The
/// installed sender makes root its real user at its start, so before that
/// it shows its owner's; a process of another user, or one that was already
/// running before the dispatch, is not the job's run whatever it has open.
bool mayBeSenderOf(uid_t realUid, long long startSecs, const SenderRun& run);

class ProcessInspector {
 public:
  virtual ~ProcessInspector() = default;
  /// True when `pid` is alive, has the file `statusFile` (device and inode)
  /// open for writing and may be the sender of `run`.
  virtual bool isLiveSender(pid_t pid, const struct stat& statusFile, const SenderRun& run) = 0;
  /// Sends SIGTERM to `pid` only if it still has `statusFile` open for
  /// writing. Returns 0 or the system error number; `verified` is false
  /// when it was not such a process.
  virtual int terminateSender(pid_t pid, const struct stat& statusFile, bool& verified) = 0;
};

/// Looks through /proc, holding a pidfd so the id cannot be reused between
/// the check and the signal.
class ProcInspector : public ProcessInspector {
 public:
  bool isLiveSender(pid_t pid, const struct stat& statusFile, const SenderRun& run) override;
  int terminateSender(pid_t pid, const struct stat& statusFile, bool& verified) override;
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

/// Was the status file written by the run of the dispatch at `dispatchedAt`
/// (0: not known, any run may have)? A file last changed before that
/// dispatch holds only earlier runs' entries: a job sent before and sent
/// again whose new run has written nothing yet.
bool writtenSinceDispatch(const struct stat& statusFile, long dispatchedAt);
