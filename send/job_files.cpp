#include "job_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "common/fax_header.h"
#include "common/full_io.h"
#include "common/regular_file.h"
#include "sender_options.h"

namespace {

// The owner of `fd` when it is a regular file with one link; none otherwise.
std::optional<uid_t> loneRegularFileOwner(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return std::nullopt;
  return st.st_uid;
}

void closeKeepingErrno(int fd) {
  int saved = errno;
  ::close(fd);
  errno = saved;
}

}  // namespace

int openJobStatusFile(const std::string& path, const InvokerIds& invoker, bool* made) {
  if (made != nullptr) *made = false;
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK: a FIFO at the path must not hang the open.
  const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool created = true;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) return -1;
  // Only root's programs write in the status directory, so what is there
  // is a job's real status file: the caller's own is continued; another
  // owner's (or anything but a lone regular file) is never written or
  // removed on the caller's behalf. Root's runs continue any job's file.
  auto owner = loneRegularFileOwner(fd);
  if (!owner || (!created && invoker.uid != 0 && *owner != invoker.uid)) {
    closeKeepingErrno(fd);
    errno = EPERM;
    return -1;
  }
  // The spooler's kill takes the owner of this file as the owner of the job.
  if (created && ::geteuid() == 0 && invoker.uid != 0 && ::fchown(fd, invoker.uid, invoker.gid) != 0) {
    closeKeepingErrno(fd);
    return -1;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    closeKeepingErrno(fd);
    return -1;
  }
  if (made != nullptr) *made = created;
  return fd;
}

int judgeFirstHeader(const std::uint8_t* data, std::size_t n) {
  if (n < kFaxHdrSize) return 131;  // an empty or cut file would be dialled for nothing
  tFaxHdr hdr;
  std::memcpy(hdr.raw.data(), data, kFaxHdrSize);
  if (!hdr.signatureText()) return 131;
  // A page count below 1 would make the first page count as the last one,
  // and an empty first page as a document sent with no pages.
  if (hdr.num_pages() < 1 || hdr.data_len() == 0) return 131;
  return 0;
}

int checkDataFile(const std::string& path, const InvokerIds& invoker) {
  if (path.empty()) return 130;
  int opened = openAsInvoker(invoker, path.c_str(), O_RDONLY | O_NONBLOCK);
  if (opened < 0) return 130;  // errno tells the caller why
  int fd = keepIfRegularFile(opened);
  if (fd < 0) {
    errno = EINVAL;  // not a plain file: the reason the caller is told
    return 130;
  }
  std::uint8_t buf[kFaxHdrSize];
  std::size_t got = readFully(fd, buf, sizeof buf);
  ::close(fd);
  return judgeFirstHeader(buf, got);
}

int testPort(const std::string& path, const InvokerIds& invoker) {
  if (!isValidPortPath(path)) {
    errno = EINVAL;
    return -1;
  }
  {
    // Opening some devices has effects of its own (a watchdog arms, a tape
    // rewinds): only character devices are opened at all.
    InvokerRights rights(invoker);
    struct stat st;
    if (!rights.ok()) {
      errno = EPERM;
      return -1;
    }
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISCHR(st.st_mode)) {
      errno = ENOTTY;
      return -1;
    }
  }
  int fd = openAsInvoker(invoker, path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  // The path may have changed since the look above: what counts is the
  // file that was opened.
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::isatty(fd) != 1) {
    closeKeepingErrno(fd);
    errno = ENOTTY;
    return -1;
  }
  return fd;
}

bool isPrivatePipe(const struct stat& st, uid_t owner) {
  // A group may share the pipe only as the daemon's: reading and writing it.
  // One that may only read it (an older sender's pipe kept its caller's
  // group, 0640) could swallow messages meant for the daemon.
  mode_t group = st.st_mode & S_IRWXG;
  return S_ISFIFO(st.st_mode) && st.st_uid == owner && (st.st_mode & S_IRWXO) == 0 &&
         (group == 0 || group == (S_IRGRP | S_IWGRP));
}

int openDaemonPipe(const std::string& path, bool* firstOpenFailed, std::string* fcntlError) {
  const int flags = O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags);
  if (firstOpenFailed) *firstOpenFailed = fd < 0;
  if (fd < 0 && errno == ENOENT) {
    // Created here rather than by running mknod: no program is started as
    // root. Only root (and the group the administrator gives it) may read
    // the messages meant for the daemon.
    bool made = ::mkfifo(path.c_str(), 0600) == 0;
    fd = ::open(path.c_str(), flags);
    // Made by the setuid sender, the new pipe has its caller's group: it is
    // given to root's group, as the install makes it.
    if (made && fd >= 0 && ::geteuid() == 0 && ::fchown(fd, static_cast<uid_t>(-1), 0) != 0) {
      ::close(fd);
      return -1;
    }
  }
  if (fd < 0) return -1;
  struct stat st;
  // A pipe others can read could swallow GRAB or FREE; one they can write
  // could carry messages of theirs: neither is used.
  if (::fstat(fd, &st) != 0 || !isPrivatePipe(st, ::geteuid())) {
    ::close(fd);
    if (firstOpenFailed) *firstOpenFailed = true;
    return -1;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    if (fcntlError) *fcntlError = std::strerror(errno);
  }
  return fd;
}

int openDaemonPipe(const std::string& path, std::string* fcntlError) {
  return openDaemonPipe(path, nullptr, fcntlError);
}

bool jobBelongsToInvoker(const JobPaths& job, const InvokerIds& invoker) {
  if (invoker.uid == 0) return true;
  // Every file the job already has must be the caller's: a data file made
  // under the name of another user's finished job does not make that job's
  // status file and log the caller's. The log may be root's, as a run
  // leaves it when it ends without its exit path, but only beside the
  // caller's own status file.
  auto ownerOf = [](const std::string& path) -> std::optional<uid_t> {
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st.st_uid;
  };
  auto data = ownerOf(job.data), status = ownerOf(job.status), log = ownerOf(job.log);
  if (data && *data != invoker.uid) return false;
  if (status && *status != invoker.uid) return false;
  if (log && *log != invoker.uid && !(*log == 0 && status)) return false;
  return true;
}
