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

int openJobStatusFile(const std::string& path, const InvokerIds& invoker) {
  if (path.empty()) {
    errno = ENOENT;
    return -1;
  }
  // O_NONBLOCK: a FIFO planted at the path must not hang the open.
  const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool created = true;
  int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = ::open(path.c_str(), flags);
    if (fd >= 0 && loneRegularFileOwner(fd) != invoker.uid) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      // Whatever else is there (another owner's file, a link, a FIFO) was
      // put there by someone else: the name is taken back and the file made
      // anew for the job's owner, never written through. The spooler's kill
      // would otherwise take the planter for the owner of the job.
      if (::unlink(path.c_str()) != 0) return -1;
      created = true;
      fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    }
  }
  if (fd < 0) return -1;
  if (!loneRegularFileOwner(fd)) {
    ::close(fd);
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

int openDaemonPipe(const std::string& path, bool* firstOpenFailed, std::string* fcntlError) {
  const int flags = O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags);
  if (firstOpenFailed) *firstOpenFailed = fd < 0;
  if (fd < 0) {
    // Created here rather than by running mknod: no program is started as root.
    ::mkfifo(path.c_str(), 0644);
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    ::close(fd);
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

bool jobBelongsToInvoker(const std::string& statusPath, const std::string& dataPath, const InvokerIds& invoker) {
  if (invoker.uid == 0) return true;
  // The data file tells whose job it is; only without one does the status
  // file of an earlier run. A status file of another owner beside the
  // caller's own data file is a plant, which the run replaces.
  for (const std::string* p : {&dataPath, &statusPath}) {
    struct stat st;
    if (p->empty() || ::lstat(p->c_str(), &st) != 0) continue;
    return st.st_uid == invoker.uid;
  }
  return true;
}
