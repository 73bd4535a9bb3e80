#pragma once

// Privilege handling of the setuid-root programs. The caller's real ids are
// captured once at the start, before anything changes them; files the caller
// names are opened with the caller's rights, and children that run the
// caller's or a job's programs get no root rights at all.

#include <sys/types.h>

#include <string>
#include <vector>

struct InvokerIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups
};

/// The real user and group ids and supplementary groups of the process.
InvokerIds captureInvoker();

/// For the length of its scope the effective ids and groups are the
/// invoker's, so that opens and access checks are made with the caller's
/// rights. Needs an effective uid of 0 (or the invoker's own ids, in which
/// case nothing changes). Restores the former ids when it ends; a failed
/// restore aborts the process rather than run on with the wrong ids.
class InvokerRights {
 public:
  explicit InvokerRights(const InvokerIds& ids);
  ~InvokerRights();
  InvokerRights(const InvokerRights&) = delete;
  InvokerRights& operator=(const InvokerRights&) = delete;

  /// The switch took place (or was not needed); false means the ids are
  /// unchanged and nothing should be done on the caller's behalf.
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
  bool switched_ = false;
  uid_t savedEuid_ = 0;
  gid_t savedEgid_ = 0;
  std::vector<gid_t> savedGroups_;
};

/// open(2) with O_NOFOLLOW added, made with the invoker's rights. -1 with
/// errno set on failure (EPERM when the rights could not be switched).
int openAsInvoker(const InvokerIds& ids, const char* path, int flags, mode_t mode = 0);

/// Drops to `uid`/`gid` for good: setgroups (only `gid`), setresgid,
/// setresuid, then checks with getresuid/getresgid that no id kept its old
/// value. False when any step failed; the caller must then not go on.
bool dropPrivilegesPermanently(uid_t uid, gid_t gid);
/// The same with these supplementary groups in place of `gid` alone: a user's
/// own groups (from getgrouplist) for a program run on that user's behalf.
bool dropPrivilegesPermanently(uid_t uid, gid_t gid, const std::vector<gid_t>& groups);

/// Makes the real and effective user ids 0 (setreuid(0, 0)), as the sender's
/// setuid check does. True when the real user id is then 0.
bool becomeRoot();
