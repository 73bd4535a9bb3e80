/*
 * Parses /proc texts and status-file lines to decide whether a recorded process id is still the
 * sender of a job, and signals it on that basis. The parsers are pure functions over text.
 * readProcFile feeds them, and holdsFileForWriting and isRunOf combine them into one answer.
 * ProcInspector opens a pidfd before any check, so its signal reaches only the process it checked.
 * readStatusFile reads a status file's identity and tail, which lastProcId, statusReportsSent,
 * isJobsOwnStatusFile and writtenSinceDispatch then judge.
 */
#include "process_identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include "common/file_tail.h"
#include "common/job_status.h"
#include "common/regular_file.h"
#include "spool_dir.h"
#include "spool_entry.h"
#include "common/text_lines.h"

// Each PROCID line overwrites the result, so the last one decides. If that last line's number does
// not parse, the result is none, not an earlier id.
std::optional<long> lastProcId(const std::string& content) {
  std::optional<long> found;
  forEachLine(content, LineFeed::kDropped, [&](std::string_view line) {
    if (line.substr(0, kProcIdLinePrefix.size()) != kProcIdLinePrefix) return true;
    std::string_view num = line.substr(kProcIdLinePrefix.size());
    while (!num.empty() && num.front() == ' ') num.remove_prefix(1);
    while (!num.empty() && (num.back() == ' ' || num.back() == '\r')) num.remove_suffix(1);
    // Blanks and a trailing CR are trimmed first, so "PROCID:  1234 \r" yields 1234. The upper
    // bound keeps the value within a positive pid_t.
    found = parseQueueNumber(num, 0, 0x7fffffffL);
    return true;
  });
  return found;
}

std::optional<uid_t> realUidOfProcStatus(const std::string& text) {
  static const std::string kUid = "Uid:";
  std::optional<uid_t> found;
  forEachLine(text, LineFeed::kDropped, [&](std::string_view line) {
    // Only the first Uid line whose first number parses counts. That first number is the real id;
    // the numbers after it are the effective, saved and filesystem ids.
    if (found || line.compare(0, kUid.size(), kUid) != 0) return true;
    line.remove_prefix(kUid.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::size_t end = line.find_first_of(" \t");
    auto n = parseQueueNumber(line.substr(0, end), 0, 0xffffffffL);
    if (n) found = static_cast<uid_t>(*n);
    return true;
  });
  return found;
}

std::optional<long> startTicksOfProcStat(const std::string& text) {
  // Fields after the command name, which ends at the last ')': state is
  // field 3, the start time field 22.
  std::size_t close = text.rfind(')');
  // Without a ')' there is no command name to skip, so the text is not taken as a stat line.
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest(text.data() + close + 1, text.size() - close - 1);
  // Counting starts at 2, so the first word after the last ')' is field 3. In "7 (a) b) S 1 ..."
  // the rest is " S 1 ...": S is field 3, and the twentieth word is field 22.
  int field = 2;
  while (!rest.empty()) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t end = rest.find_first_of(" \n");
    std::string_view word = rest.substr(0, end);
    // A text that ends before field 22 gives none.
    if (word.empty()) break;
    if (++field == 22) return parseQueueNumber(word, 0, LONG_MAX);
    rest.remove_prefix(word.size());
  }
  return std::nullopt;
}

std::optional<long> bootTimeOfProcStat(const std::string& text) {
  static const std::string kBtime = "btime ";
  std::optional<long> found;
  forEachLine(text, LineFeed::kDropped, [&](std::string_view line) {
    // The last btime line with a number that parses wins.
    if (line.compare(0, kBtime.size(), kBtime) != 0) return true;
    auto n = parseQueueNumber(line.substr(kBtime.size()), 0, LONG_MAX);
    if (n) found = *n;
    return true;
  });
  return found;
}

std::optional<int> openFlagsOfFdinfo(const std::string& text) {
  static const std::string kFlags = "flags:";
  std::optional<int> found;
  forEachLine(text, LineFeed::kDropped, [&](std::string_view line) {
    if (line.substr(0, kFlags.size()) != kFlags) return true;
    line.remove_prefix(kFlags.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // The first flags line decides, whatever it holds. An empty value, more than 11 digits, or a
    // non-octal character gives none.
    if (line.empty() || line.size() > 11) return false;
    long flags = 0;
    for (char c : line) {
      if (c < '0' || c > '7') return false;
      flags = flags * 8 + (c - '0');
    }
    // The digits are octal: "flags:\t02" gives 2. A value above 0x7fffffff gives none.
    if (flags <= 0x7fffffffL) found = static_cast<int>(flags);
    return false;
  });
  return found;
}

bool opensForWriting(int flags) {
  // Only the access-mode bits count, so O_RDWR together with other flags still means writing.
  int mode = flags & O_ACCMODE;
  return mode == O_WRONLY || mode == O_RDWR;
}

bool mayBeSenderOf(uid_t realUid, long long startSecs, const SenderRun& run) {
  if (realUid != 0 && realUid != run.owner) return false;
  // For example, with a dispatch at 1000, a start at 998 passes (998 + 2 >= 1000) and a start at
  // 997 fails.
  return run.dispatchedAt == 0 || startSecs + kProcStartSlackSecs >= run.dispatchedAt;
}

bool writtenSinceDispatch(const struct stat& statusFile, long dispatchedAt) {
  // Both times come from the system clock in whole seconds; the sender
  // writes only after the dispatch has taken its time.
  return dispatchedAt == 0 || static_cast<long long>(statusFile.st_mtim.tv_sec) >= dispatchedAt;
}

namespace {

/// The whole of a small /proc file, or nothing.
std::optional<std::string> readProcFile(const std::string& path) {
  // Any failure to open or read gives none, so callers treat a process that ended like one they
  // cannot inspect.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  bool ok = readHead(fd, 65536, content);
  ::close(fd);
  if (!ok) return std::nullopt;
  return content;
}

/// The real user and the start time of `pid` from /proc, if both are known.
bool isRunOf(pid_t pid, const SenderRun& run) {
  std::string proc = "/proc/" + std::to_string(pid);
  auto status = readProcFile(proc + "/status"), stat = readProcFile(proc + "/stat"),
       system = readProcFile("/proc/stat");
  // Any of the three files missing, as when the process ended between reads, gives false.
  if (!status || !stat || !system) return false;
  auto uid = realUidOfProcStatus(*status);
  auto ticks = startTicksOfProcStat(*stat);
  auto boot = bootTimeOfProcStat(*system);
  long hz = ::sysconf(_SC_CLK_TCK);
  if (!uid || !ticks || !boot || hz <= 0) return false;
  // For example, boot 1000 and 2550 ticks at 100 Hz give 1025. The integer division drops half a
  // second, which kProcStartSlackSecs covers.
  return mayBeSenderOf(*uid, *boot + *ticks / hz, run);
}

/// Does `pid` hold `statusFile` open on a descriptor it may write through?
bool holdsFileForWriting(pid_t pid, const struct stat& statusFile) {
  std::string proc = "/proc/" + std::to_string(pid);
  DIR* d = ::opendir((proc + "/fd").c_str());
  if (d == nullptr) return false;
  bool holds = false;
  while (dirent* e = ::readdir(d)) {
    // Skips "." and "..".
    if (e->d_name[0] == '.') continue;
    struct stat st {};
    // fstatat with flags 0 follows the fd link, so st is the identity of the open file itself,
    // compared by sameFile with the status file.
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0 || !sameFile(st, statusFile)) continue;
    auto info = readProcFile(proc + "/fdinfo/" + e->d_name);
    // If the fdinfo file has vanished or its flags do not parse, this descriptor is not counted.
    auto flags = info ? openFlagsOfFdinfo(*info) : std::nullopt;
    if (flags && opensForWriting(*flags)) {
      holds = true;
      break;
    }
  }
  ::closedir(d);
  return holds;
}

}  // namespace

bool ProcInspector::isLiveSender(pid_t pid, const struct stat& statusFile, const SenderRun& run) {
  // Ids of 1 and below are refused before anything is opened.
  if (pid <= 1) return false;
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  // If no pidfd can be opened, the process cannot be named and is taken as not live.
  if (pidfd < 0) return false;
  // The pidfd outlives a reuse of the id during the reads: the signal test
  // last fails if the process they were meant for has ended.
  bool live = holdsFileForWriting(pid, statusFile) && isRunOf(pid, run) &&
              ::syscall(SYS_pidfd_send_signal, pidfd, 0, nullptr, 0) == 0;
  ::close(pidfd);
  return live;
}

int ProcInspector::terminateSender(pid_t pid, const struct stat& statusFile, bool& verified) {
  verified = false;
  // Returns 0 with verified false for ids of 1 and below, and when no pidfd can be opened.
  if (pid <= 1) return 0;
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return 0;
  // The pidfd names this process for good: if it ends after the /proc check,
  // the signal fails instead of reaching a process that reused the id.
  if (!holdsFileForWriting(pid, statusFile)) {
    ::close(pidfd);
    return 0;
  }
  // verified reports only that the check passed; rc then tells whether the signal itself went
  // through, as errno's value.
  verified = true;
  int rc = ::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0) == 0 ? 0 : errno;
  ::close(pidfd);
  return rc;
}

std::optional<StatusFile> readStatusFile(const std::string& statusDir, const std::string& job) {
  // O_NOFOLLOW on both the directory and the file keeps a link planted in either from being
  // followed.
  int dfd = ::open(statusDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return std::nullopt;
  // O_NONBLOCK keeps a named pipe in the file's place from blocking the open; the fstat below then
  // refuses it as not regular.
  int fd = ::openat(dfd, job.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  ::close(dfd);
  if (fd < 0) return std::nullopt;
  StatusFile sf{};
  // The identity is taken from the open descriptor, so st describes the very file whose tail is
  // read.
  bool ok = ::fstat(fd, &sf.st) == 0 && S_ISREG(sf.st.st_mode) && readTailLines(fd, kStatusTail, sf.content);
  ::close(fd);
  if (!ok) return std::nullopt;
  return sf;
}

bool isJobsOwnStatusFile(const StatusFile& sf, uid_t owner) {
  // A file with a second link may be another name for some other user's file, so it is refused
  // even when the owner matches.
  return S_ISREG(sf.st.st_mode) && sf.st.st_nlink == 1 && (sf.st.st_uid == 0 || sf.st.st_uid == owner);
}

bool statusReportsSent(const std::string& content) {
  // The word must be followed by a blank, so a line holding only the prefix and the word does not
  // match.
  static const std::string kSent = std::string(kStatusLinePrefix) + kSentStatusWord + " ";
  bool afterProcId = false;
  bool sent = false;
  forEachLine(content, LineFeed::kDropped, [&](std::string_view line) {
    // Each PROCID line starts a new run and clears sent. Only status lines after a PROCID line
    // count, and the last one decides. For example, PROCID, then STATUS: SENT ..., then STATUS:
    // FAILED ... gives false.
    if (line.substr(0, kProcIdLinePrefix.size()) == kProcIdLinePrefix) {
      afterProcId = true;
      sent = false;
    } else if (afterProcId && line.substr(0, kStatusLinePrefix.size()) == kStatusLinePrefix) {
      sent = line.substr(0, kSent.size()) == kSent;
    }
    return true;
  });
  return sent;
}
