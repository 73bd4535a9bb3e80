#include "device_lock.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/full_io.h"
#include "common/numbers.h"
#include "common/privilege.h"
#include "common/regular_file.h"
#include "sender_context.h"

namespace {

constexpr int kSafeOpen = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;


// Unlinks `path` only while it still names the file of `seen`; another
// process may have replaced a stale lock with its own in the meantime. A
// window between lstat and unlink remains, as with every lock of this kind.
void unlinkIfSame(const std::string& path, const struct stat& seen) {
  struct stat now {};
  if (::lstat(path.c_str(), &now) == 0 && sameFile(now, seen)) ::unlink(path.c_str());
}

// Written over the old content, then cut to its length: a write that fails
// (the caller's file size limit, a full disk) leaves the lock as it was
// instead of empty, which anyone would take for stale.
bool writeAllAt0(int fd, const std::string& text) {
  return writeFullyAt(fd, text.data(), text.size(), 0) && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

}  // namespace

std::string deviceLockPath(const std::string& lockDir, const std::string& deviceName) {
  return lockDir + "/LCK.." + deviceName;
}

std::string lockContent(pid_t pid) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%11d", static_cast<int>(pid));
  return buf;
}

std::optional<pid_t> parseLockPid(const char* data, std::size_t size) {
  if (size < static_cast<std::size_t>(kLockPidBytes)) return std::nullopt;
  char text[kLockPidBytes + 1];
  std::memcpy(text, data, kLockPidBytes);
  text[kLockPidBytes] = '\0';
  LeadingNumber n = readLeadingNumber(text);
  if (!n.digits || n.value > 0x7fffffffL || n.value < -0x7fffffffL) return std::nullopt;
  return static_cast<pid_t>(n.value);
}

bool processAlive(pid_t pid) {
  if (pid <= 0) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

LockState examineDeviceLock(const std::string& path) {
  LockState state;
  int fd = ::open(path.c_str(), O_RDONLY | kSafeOpen);
  if (fd < 0) {
    if (errno == ENOENT) return state;
    // A symbolic link is no lock of ours or the daemon's: the link itself
    // (never its target) is removed. A lock we may not read is left alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      unlinkIfSame(path, st);
      return state;
    }
    state.look = LockLook::Held;
    return state;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    state.look = LockLook::Held;  // cannot judge it: leave it alone
    return state;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (!S_ISDIR(st.st_mode)) unlinkIfSame(path, st);
    return state;
  }
  char buf[kLockPidBytes];
  ssize_t n = ::pread(fd, buf, sizeof buf, 0);
  ::close(fd);
  auto pid = parseLockPid(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (pid && processAlive(*pid)) {
    state.look = LockLook::Held;
    state.pid = *pid;
    state.owner = st.st_uid;
    return state;
  }
  unlinkIfSame(path, st);
  return state;
}

bool userMayOpen(uid_t uid, const std::string& path) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return false;
  InvokerIds ids;
  ids.uid = uid;
  ids.gid = pw.pw_gid;
  int n = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(n));
  if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) < 0) {
    groups.resize(static_cast<std::size_t>(n));
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(n));
  ids.groups = groups;
  InvokerRights rights(ids);
  return rights.ok() && ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0;
}

bool lockCountsAsDaemons(uid_t owner, const std::string& portPath) {
  return lockCountsAsDaemons(owner, owner == 0 || userMayOpen(owner, portPath));
}

LockCreate createDeviceLock(const std::string& path, pid_t pid) {
  // The lock appears with its whole content at once (written aside, then
  // linked into place): another process must never see it empty and take
  // it for stale.
  // A name nobody can guess: the lock directory is writable by everybody.
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkostemp(&tmp[0], O_CLOEXEC);
  if (fd < 0) return LockCreate::Failed;
  ::fchmod(fd, 0644);  // whatever the caller's umask
  bool ok = writeAllAt0(fd, lockContent(pid));
  ::close(fd);
  LockCreate result = LockCreate::Failed;
  if (ok) {
    if (::link(tmp.c_str(), path.c_str()) == 0) result = LockCreate::Created;
    else if (errno == EEXIST) result = LockCreate::Exists;
  }
  ::unlink(tmp.c_str());
  return result;
}

bool rewriteDeviceLock(const std::string& path, pid_t pid) {
  int fd = ::open(path.c_str(), O_WRONLY | kSafeOpen);
  if (fd < 0) {
    if (errno == ENOENT) return createDeviceLock(path, pid) == LockCreate::Created;
    return false;
  }
  struct stat st {};
  // A second name of some other file is not a lock: writing would change that file.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && writeAllAt0(fd, lockContent(pid));
  ::close(fd);
  return ok;
}

bool removeDeviceLockIfOwnedBy(const std::string& path, pid_t pid) {
  int fd = ::open(path.c_str(), O_RDONLY | kSafeOpen);
  if (fd < 0) return false;
  struct stat st {};
  char buf[kLockPidBytes];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = ::pread(fd, buf, sizeof buf, 0);
  ::close(fd);
  auto holder = parseLockPid(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (!holder || *holder != pid) return false;
  struct stat now {};
  if (::lstat(path.c_str(), &now) != 0 || !sameFile(now, st)) return false;
  return ::unlink(path.c_str()) == 0;
}

void removeDeviceLockIfOurs(SenderContext& ctx) {
  if (ctx.settings.deviceName.empty()) return;
  removeDeviceLockIfOwnedBy(deviceLockPath(ctx.handover.lockDir, ctx.settings.deviceName), ctx.pid);
}
