#include "privilege.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

InvokerIds captureInvoker() {
  InvokerIds ids;
  ids.uid = ::getuid();
  ids.gid = ::getgid();
  int n = ::getgroups(0, nullptr);
  if (n > 0) {
    ids.groups.resize(static_cast<std::size_t>(n));
    n = ::getgroups(n, ids.groups.data());
    ids.groups.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  return ids;
}

static std::vector<gid_t> currentGroups() {
  std::vector<gid_t> groups;
  int n = ::getgroups(0, nullptr);
  if (n > 0) {
    groups.resize(static_cast<std::size_t>(n));
    n = ::getgroups(n, groups.data());
    groups.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  return groups;
}

InvokerRights::InvokerRights(const InvokerIds& ids) {
  savedEuid_ = ::geteuid();
  savedEgid_ = ::getegid();
  if (savedEuid_ == ids.uid && savedEgid_ == ids.gid) {
    ok_ = true;  // already acting as the invoker
    return;
  }
  if (savedEuid_ != 0) return;  // only root can take on another user's ids
  savedGroups_ = currentGroups();
  // Groups and gid first: once the euid is the invoker's we may no longer change them.
  if (::setgroups(ids.groups.size(), ids.groups.data()) != 0) return;
  if (::setegid(ids.gid) != 0) {
    if (::setgroups(savedGroups_.size(), savedGroups_.data()) != 0) std::abort();
    return;
  }
  if (::seteuid(ids.uid) != 0) {
    if (::setegid(savedEgid_) != 0 || ::setgroups(savedGroups_.size(), savedGroups_.data()) != 0) std::abort();
    return;
  }
  switched_ = true;
  ok_ = true;
}

InvokerRights::~InvokerRights() {
  if (!switched_) return;
  int saved = errno;  // callers read errno of the call made inside the scope
  if (::seteuid(savedEuid_) != 0) std::abort();
  if (::setegid(savedEgid_) != 0) std::abort();
  if (::setgroups(savedGroups_.size(), savedGroups_.data()) != 0) std::abort();
  errno = saved;
}

int openAsInvoker(const InvokerIds& ids, const char* path, int flags, mode_t mode) {
  InvokerRights rights(ids);
  if (!rights.ok()) {
    errno = EPERM;
    return -1;
  }
  return ::open(path, flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool dropPrivilegesPermanently(uid_t uid, gid_t gid) { return dropPrivilegesPermanently(uid, gid, {gid}); }

bool dropPrivilegesPermanently(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  if (::geteuid() == 0 && ::setgroups(groups.size(), groups.data()) != 0) return false;
  if (::setresgid(gid, gid, gid) != 0) return false;
  if (::setresuid(uid, uid, uid) != 0) return false;
  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  if (::getresuid(&ru, &eu, &su) != 0 || ::getresgid(&rg, &eg, &sg) != 0) return false;
  if (ru != uid || eu != uid || su != uid || rg != gid || eg != gid || sg != gid) return false;
  // Dropping root must be final: getting it back would mean the drop failed.
  if (uid != 0 && ::setuid(0) == 0) return false;
  return true;
}

bool becomeRoot() {
  (void)::setreuid(0, 0);  // the result is judged by the real uid below
  return ::getuid() == 0;
}
