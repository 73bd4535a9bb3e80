/*
 * Keeps the queue as lines that keep their line feeds, and reaches every file through the
 * directory descriptor that open checked. Every other member works through the descriptor set by
 * open. A queue change reads the lines with readQueue, then either writes a full copy and renames
 * it over the queue with writeNewQueue and commitNewQueue, or overwrites one line with
 * rewriteLineInPlace when no copy fits. Job command files take the same path: they are written
 * under a fixed temporary name, then renamed to the job's name.
 */
#include "spool_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/full_io.h"
#include "common/text_lines.h"
#include "spool_paths.h"

QueueLines splitQueueLines(const std::string& content) {
  QueueLines lines;
  // One slot per line feed, plus one for a last line without it: "a\nb" reserves 2.
  lines.reserve(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) + 1);
  forEachLine(content, LineFeed::kKept, [&](std::string_view line) {
    lines.emplace_back(line);
    return true;
  });
  return lines;
}

std::string joinQueueLines(const QueueLines& lines) {
  // Starts from the line count to leave room for a line feed that may be added after each line.
  std::size_t size = lines.size();
  for (const auto& line : lines) size += line.size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    // A line feed is added only between lines, so a last line without one stays as it was: ["a",
    // "b\n"] joins to "a\nb\n".
    if (i + 1 < lines.size() && (lines[i].empty() || lines[i].back() != '\n')) out += '\n';
  }
  return out;
}

off_t lineOffset(const QueueLines& lines, std::size_t index) {
  off_t at = 0;
  // Sums the lengths of the earlier lines, line feeds included. For ["ab\n", "c\n"], index 1 gives
  // 3. An index past the end gives the whole length.
  for (std::size_t i = 0; i < index && i < lines.size(); ++i) at += static_cast<off_t>(lines[i].size());
  return at;
}

bool isLackOfRoom(int err) { return err == ENOSPC || err == EDQUOT || err == EFBIG; }

bool readAll(int fd, std::string& out) { return readHead(fd, std::string::npos, out); }

namespace {

/// Sets the mode whatever the umask was, writes everything, flushes it to
/// disk and closes; any failure is reported (errno), since a short copy
/// put in place would lose jobs.
bool writeFlushClose(int fd, mode_t mode, const std::string& content) {
  // fchmod sets the exact mode, since the mode given at open is reduced by the umask. && stops at
  // the first failure, so errno belongs to that step.
  bool ok = ::fchmod(fd, mode) == 0 && writeFully(fd, content.data(), content.size()) && ::fsync(fd) == 0;
  int saved = errno;
  // close runs even after a failure. A close that fails after a good write is reported with
  // close's own errno.
  if (::close(fd) != 0 && ok) return false;
  errno = saved;
  return ok;
}

}  // namespace

SpoolDir::~SpoolDir() {
  if (fd_ >= 0) ::close(fd_);
}

SpoolDir::OpenResult SpoolDir::open(const std::string& path, uid_t owner) {
  owner_ = owner;
  // Any error other than a missing directory counts as Unsafe. That includes a symbolic link
  // refused by O_NOFOLLOW.
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? OpenResult::Missing : OpenResult::Unsafe;
  struct stat st {};
  // If the directory belonged to another user, or the group or others could write it, its files
  // could be replaced from outside.
  if (::fstat(fd, &st) != 0 || st.st_uid != owner || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(fd);
    return OpenResult::Unsafe;
  }
  fd_ = fd;
  return OpenResult::Ok;
}

bool SpoolDir::queueIsSafe() const {
  struct stat st {};
  // A missing queue passes, but any other fstatat failure does not. The link itself is checked,
  // never its target.
  if (::fstatat(fd_, kQueueName, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_uid == owner_ && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool SpoolDir::exists(const char* name) const {
  struct stat st {};
  return ::fstatat(fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

SpoolDir::ReadResult SpoolDir::readQueue(QueueLines& lines) const {
  lines.clear();
  // O_NONBLOCK keeps a FIFO under this name from blocking the open. The S_ISREG check below then
  // refuses it.
  int fd = ::openat(fd_, kQueueName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::Absent : ReadResult::Error;
  struct stat st {};
  std::string content;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    content.reserve(static_cast<std::size_t>(st.st_size));
    ok = readAll(fd, content);
  }
  int saved = errno;
  ::close(fd);
  if (!ok) {
    // EINVAL is used when no errno was set, so that Error always comes with a nonzero errno.
    errno = saved ? saved : EINVAL;
    return ReadResult::Error;
  }
  lines = splitQueueLines(content);
  return ReadResult::Ok;
}

bool SpoolDir::writeNewQueue(const QueueLines& lines, bool* failedAtCreate) const {
  if (failedAtCreate) *failedAtCreate = false;
  // No O_EXCL: a copy left by a run that died is ours to overwrite, and only
  // root can write this directory.
  int fd = ::openat(fd_, kNewQueueName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (failedAtCreate) *failedAtCreate = true;
    return false;
  }
  if (!writeFlushClose(fd, 0644, joinQueueLines(lines))) {
    int saved = errno;
    ::unlinkat(fd_, kNewQueueName, 0);
    errno = saved;
    return false;
  }
  return true;
}

bool SpoolDir::commitNewQueue() const {
  // The rename swaps the queue in one step. If it fails, the copy is removed.
  if (::renameat(fd_, kNewQueueName, fd_, kQueueName) != 0) {
    int saved = errno;
    ::unlinkat(fd_, kNewQueueName, 0);
    errno = saved;
    return false;
  }
  ::fsync(fd_);  // the rename itself reaches the disk
  return true;
}

void SpoolDir::dropNewQueue() const { ::unlinkat(fd_, kNewQueueName, 0); }

bool SpoolDir::replaceQueue(const QueueLines& lines, bool* failedAtCreate) const {
  return writeNewQueue(lines, failedAtCreate) && commitNewQueue();
}

bool SpoolDir::rewriteLineInPlace(const QueueLines& lines, std::size_t index, const std::string& newLine) const {
  // With equal lengths, every other line stays at its offset and the file keeps its size.
  if (index >= lines.size() || lines[index].size() != newLine.size()) {
    errno = EINVAL;
    return false;
  }
  int fd = ::openat(fd_, kQueueName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const off_t at = lineOffset(lines, index);
  std::string there(newLine.size(), '\0');
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A short read, or bytes that differ from the line as read, mean the queue was rewritten after
  // it was read.
  if (ok && (readFullyAt(fd, there.data(), there.size(), at) != there.size() || there != lines[index])) {
    ok = false;
    errno = ESTALE;  // the queue changed under us: nothing is written
  }
  ok = ok && writeFullyAt(fd, newLine.data(), newLine.size(), at) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = saved;
  return ok;
}

bool SpoolDir::writeNewCommand(const std::string& content) const {
  ::unlinkat(fd_, kNewCommandName, 0);  // left by a run that died
  // O_EXCL and O_NOFOLLOW refuse to write through a file or link that appears under this name.
  int fd = ::openat(fd_, kNewCommandName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (!writeFlushClose(fd, 0600, content)) {
    int saved = errno;
    ::unlinkat(fd_, kNewCommandName, 0);
    errno = saved;
    return false;
  }
  return true;
}

bool SpoolDir::commitNewCommand(const std::string& job) const {
  return ::renameat(fd_, kNewCommandName, fd_, job.c_str()) == 0;
}

void SpoolDir::dropNewCommand() const { ::unlinkat(fd_, kNewCommandName, 0); }
