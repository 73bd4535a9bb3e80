#include "job_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/fax_header.h"
#include "common/full_io.h"
#include "common/regular_file.h"
#include "sender_options.h"

namespace {

bool isLoneRegularFile(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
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
  }
  if (fd < 0) return -1;
  if (!isLoneRegularFile(fd)) {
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
  int fd = keepIfRegularFile(openAsInvoker(invoker, path.c_str(), O_RDONLY | O_NONBLOCK));
  if (fd < 0) return 130;
  std::uint8_t buf[kFaxHdrSize];
  std::size_t got = readFully(fd, buf, sizeof buf);
  ::close(fd);
  return judgeFirstHeader(buf, got);
}

bool testPort(const std::string& path, const InvokerIds& invoker) {
  if (!isValidPortPath(path)) {
    errno = EINVAL;
    return false;
  }
  {
    // Opening some devices has effects of its own (a watchdog arms, a tape
    // rewinds): only character devices are opened at all.
    InvokerRights rights(invoker);
    struct stat st;
    if (!rights.ok()) {
      errno = EPERM;
      return false;
    }
    if (::stat(path.c_str(), &st) != 0) return false;
    if (!S_ISCHR(st.st_mode)) {
      errno = ENOTTY;
      return false;
    }
  }
  int fd = openAsInvoker(invoker, path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  bool tty = ::isatty(fd) == 1;
  closeKeepingErrno(fd);
  if (!tty) errno = ENOTTY;
  return tty;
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
  for (const std::string* p : {&statusPath, &dataPath}) {
    struct stat st;
    if (p->empty() || ::lstat(p->c_str(), &st) != 0) continue;
    if (st.st_uid != invoker.uid) return false;
  }
  return true;
}
