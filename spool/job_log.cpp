#include "job_log.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "common/full_io.h"
#include "spool_messages.h"

std::string outputCutNote(std::size_t limit) {
  char note[96];
  std::snprintf(note, sizeof note, msg::kJobOutputCut, limit);
  return note;
}

std::size_t jobOutputAllowance(std::size_t written, std::size_t chunk, std::size_t limit) {
  if (written >= limit) return 0;
  return chunk < limit - written ? chunk : limit - written;
}

bool logNeedsRotation(off_t size, std::size_t chunk, off_t limit) {
  return size > 0 && size + static_cast<off_t>(chunk) > limit;
}

namespace {

bool isRootsOwnLog(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1; }

/// Moves a directory with something in it out of the way, whole, under a
/// fresh name beside it: nothing in it is opened, followed or removed.
bool moveAside(const std::string& path) {
  for (int round = 0; round < 8; ++round) {
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return false;
    std::string aside = path + ".planted.";
    for (unsigned char b : bytes) aside += "0123456789abcdef"[b >> 4], aside += "0123456789abcdef"[b & 15];
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0 || errno == ENOENT)
      return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

bool clearLogName(const std::string& path) {
  // Root may remove any name from the sticky /tmp, and an empty directory.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  if (::rmdir(path.c_str()) == 0 || errno == ENOENT) return true;
  if (errno != ENOTEMPTY && errno != EEXIST) return false;
  return moveAside(path);
}

int openJobLog(const std::string& path) {
  // A few rounds: a user may put a file back between our removal and our
  // create; the exclusive create never takes theirs.
  for (int round = 0; round < 4; ++round) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && isRootsOwnLog(st) && ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0)) {
        ::fcntl(fd, F_SETFL, O_WRONLY | O_APPEND);
        return fd;
      }
      ::close(fd);
    } else if (errno == ENOENT) {
      fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
      if (fd >= 0) {
        if (::fchmod(fd, 0600) == 0) return fd;
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
      }
      if (errno != EEXIST) return -1;
      continue;
    }
    // Not root's own plain file: whatever it is gives way.
    if (!clearLogName(path)) return -1;
  }
  errno = EEXIST;
  return -1;
}

JobLogWriter::~JobLogWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void JobLogWriter::append(const char* data, std::size_t n) {
  if (cut_) return;
  std::size_t keep = jobOutputAllowance(written_, n, jobLimit_);
  if (keep > 0) {
    writeWithinLog(data, keep);
    written_ += keep;
  }
  if (keep < n) {
    cut_ = true;
    std::string note = outputCutNote(jobLimit_);
    writeWithinLog(note.data(), note.size());
  }
}

void JobLogWriter::writeWithinLog(const char* data, std::size_t n) {
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && (st.st_nlink == 0 || logNeedsRotation(st.st_size, n, logLimit_))) {
    // Another job's relay may have moved the log already: only the file
    // this relay writes is moved, and only while it still has the name.
    struct stat named {};
    if (st.st_nlink != 0 && ::lstat(path_.c_str(), &named) == 0 && named.st_dev == st.st_dev &&
        named.st_ino == st.st_ino) {
      // Whatever another user left at the old name gives way; the log
      // itself is never thrown away: if it cannot move, this output is.
      const std::string old = path_ + ".old";
      if (::rename(path_.c_str(), old.c_str()) != 0 && (!clearLogName(old) || ::rename(path_.c_str(), old.c_str()) != 0))
        return;
    }
    ::close(fd_);
    fd_ = openJobLog(path_);
    if (fd_ < 0) return;
  }
  (void)writeFully(fd_, data, n);  // a full disk loses output, never the job
}
