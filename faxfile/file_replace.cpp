#include "file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/full_io.h"
#include "faxfile/signal_cleanup.h"
#include "faxfile/tool_messages.h"

namespace {

std::string dirOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int makeTemp(const std::string& dir, std::string& path) {
  path = dir + "/_pfswpXXXXXX";
  return ::mkstemp(&path[0]);
}

// The fallback: the existing target keeps its inode, owner and links; only
// its bytes change. Signals wait until the copy is whole. The target is
// written over, not emptied first, and cut to the new length only once the
// whole copy is in: a copy that fails part way (a full disk) never leaves
// it shorter than it was, and the whole new copy stays in the temporary
// file.
bool copyInto(int tmpFd, const std::string& target, std::string& err) {
  SignalBlock block;
  if (::lseek(tmpFd, 0, SEEK_SET) != 0) {
    err = std::string(faxmsg::kReplaceCantRewind) + std::strerror(errno);
    return false;
  }
  int out = ::open(target.c_str(), O_WRONLY);
  if (out < 0) {
    err = faxmsg::kReplaceCantOpen + target + ": " + std::strerror(errno);
    return false;
  }
  char buf[64 * 1024];
  off_t length = 0;
  for (;;) {
    ssize_t n = ::read(tmpFd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = std::string(faxmsg::kReplaceCantReadCopy) + std::strerror(errno);
      ::close(out);
      return false;
    }
    if (n == 0) break;
    if (!writeFully(out, buf, static_cast<std::size_t>(n))) {
      err = faxmsg::kReplaceCantWrite + target + ": " + std::strerror(errno);
      ::close(out);
      return false;
    }
    length += n;
  }
  bool done = ::ftruncate(out, length) == 0 && ::fsync(out) == 0;
  int error = errno;
  if (::close(out) != 0 && done) {
    done = false;
    error = errno;
  }
  if (!done) err = faxmsg::kReplaceCantWrite + target + ": " + std::strerror(error);
  return done;
}

}  // namespace

int createTempBeside(const std::string& target, std::string& path) {
  int fd = makeTemp(dirOf(target), path);
  if (fd >= 0 || (errno != EACCES && errno != EROFS && errno != EPERM)) return fd;
  const char* tmpdir = std::getenv("TMPDIR");
  return makeTemp(tmpdir && *tmpdir ? tmpdir : "/tmp", path);
}

bool replaceFileSafely(int tmpFd, const std::string& tmpPath, const std::string& target, const struct stat& targetSt,
                       std::string& err) {
  bool renameOk = true;
  if (::fchmod(tmpFd, targetSt.st_mode & 07777) != 0) renameOk = false;
  struct stat tmpSt;
  if (::fstat(tmpFd, &tmpSt) != 0) renameOk = false;
  if (renameOk && (tmpSt.st_uid != targetSt.st_uid || tmpSt.st_gid != targetSt.st_gid) &&
      ::fchown(tmpFd, targetSt.st_uid, targetSt.st_gid) != 0)
    renameOk = false;  // a rename would hand the file to another owner
  if (::fsync(tmpFd) != 0) {
    err = faxmsg::kReplaceCantWrite + tmpPath + ": " + std::strerror(errno);
    ::close(tmpFd);
    ::unlink(tmpPath.c_str());
    return false;
  }
  if (renameOk && ::rename(tmpPath.c_str(), target.c_str()) == 0) {
    ::close(tmpFd);
    int dir = ::open(dirOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return true;
  }
  if (!copyInto(tmpFd, target, err)) {
    ::close(tmpFd);
    err += faxmsg::kReplaceKeptAs + tmpPath;
    return false;
  }
  ::close(tmpFd);
  ::unlink(tmpPath.c_str());
  return true;
}
