#pragma once

// The UUCP-style device lock /var/lock/LCK..<device>: 11 bytes, the holder's
// process id as "%11d", no line feed. The lock directory is writable by
// everybody, and the sender runs as root, so nothing here follows a symbolic
// link, opens anything but a regular file, or blocks on a planted FIFO; the
// lock is created exclusively, so two senders that find the line free at the
// same moment cannot both own it.

#include <sys/types.h>

#include <optional>
#include <string>

struct SenderContext;

inline constexpr const char* kDeviceLockDir = "/var/lock";
inline constexpr int kLockPidBytes = 11;

/// Where the lock directory is and how long the daemon has to answer a
/// grab, as the run's context keeps them (SenderContext::handover).
/// Production values are fixed here; tests replace them.
struct HandoverParams {
  std::string lockDir = kDeviceLockDir;
  int answerWaitSecs = 30;
  int pollMs = 100;  // pause between looks at the shared status log
};

std::string deviceLockPath(const std::string& lockDir, const std::string& deviceName);
/// "%11d" of the id.
std::string lockContent(pid_t pid);
/// The id in the first 11 bytes of a lock (blanks before it allowed, so the
/// "%10d\n" form reads too); none when there are fewer bytes or no number.
std::optional<pid_t> parseLockPid(const char* data, std::size_t size);
/// Does the id name a live process? Needs an id above 0 (0 and -1 would
/// address process groups); a process of another user (EPERM) is alive.
bool processAlive(pid_t pid);

enum class LockLook { Free, Held };
struct LockState {
  LockLook look = LockLook::Free;
  pid_t pid = 0;
  uid_t owner = 0;  // of the lock file, when held
};
/// Looks at the lock at `path`. A stale lock (short, no live process) or
/// something that is no regular file is removed, but only when the path
/// still names what was looked at.
LockState examineDeviceLock(const std::string& path);

/// Is a held lock of `owner` the receiving daemon's (or a user's of the
/// line)? Root's always; any other user's only when that user, with their
/// own ids and groups, may open `portPath` for reading and writing.
bool lockCountsAsDaemons(uid_t owner, const std::string& portPath);
/// Decision of lockCountsAsDaemons once the owner's access is known.
inline bool lockCountsAsDaemons(uid_t owner, bool ownerMayOpenPort) { return owner == 0 || ownerMayOpenPort; }
/// May `uid` (with the groups of its passwd entry) open `path` for reading
/// and writing? False for a uid without a passwd entry.
bool userMayOpen(uid_t uid, const std::string& path);

enum class LockCreate { Created, Exists, Failed };
/// Creates the lock exclusively with `pid`, mode 0644.
LockCreate createDeviceLock(const std::string& path, pid_t pid);
/// Puts `pid` into the existing lock (a regular file), or creates it when the
/// holder removed it. False when neither works.
bool rewriteDeviceLock(const std::string& path, pid_t pid);
/// Removes the lock when it holds `pid`. True when it was removed.
bool removeDeviceLockIfOwnedBy(const std::string& path, pid_t pid);

/// The sender's lock (ctx.handover.lockDir, the device name of the
/// settings) removed when it holds this run's process id.
void removeDeviceLockIfOurs(SenderContext& ctx);
