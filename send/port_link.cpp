/*
 * Resolves an absolute port path one name at a time through a look-up callback. It follows
 * symbolic links only when each link is root's and every directory reached before it, and after
 * it, is a root-owned directory that neither group nor others can write. namesOf splits paths into
 * names, and onlyRootChanges tests one entry. resolvePortLinks keeps a queue of names still to
 * visit and `at`, the link-free way walked so far; a link's target names go to the front of the
 * queue. The one-argument overload builds its look-up on lstat and readlink.
 */
#include "port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <sstream>

namespace {

// Empty names (from "//" or the leading "/") and "." are dropped, so "/dev//./ttyS0" gives {"dev",
// "ttyS0"}; ".." is kept for the walk to handle.
std::deque<std::string> namesOf(const std::string& path) {
  std::deque<std::string> names;
  std::istringstream in(path);
  std::string name;
  while (std::getline(in, name, '/'))
    if (!name.empty() && name != ".") names.push_back(name);
  return names;
}

// Owner write is allowed; only group and other write bits disqualify an entry owned by root.
bool onlyRootChanges(const PathEntry& e) { return e.uid == 0 && (e.mode & (S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

PortLink resolvePortLinks(const std::string& path, const PathLookup& look) {
  // Empty or relative paths come back unchanged as Plain, without any look-up.
  if (path.empty() || path[0] != '/') return {PortLinkVerdict::Plain, path};
  std::deque<std::string> left = namesOf(path);
  std::string at;  // the way so far, free of links ("" is the root directory)
  auto root = look("/");
  // A missing or unsafe root directory leaves waySafe false, so any link met later is Untrusted.
  bool waySafe = root && S_ISDIR(root->mode) && onlyRootChanges(*root);
  int links = 0;
  while (!left.empty()) {
    std::string name = left.front();
    left.pop_front();
    if (name == "..") {
      // `at` holds no link, so its parent is the name before the last "/".
      at.erase(at.rfind('/') == std::string::npos ? 0 : at.rfind('/'));
      continue;
    }
    const std::string next = at + "/" + name;
    auto e = look(next);
    if (!e) {
      // Missing: the open tells the caller so.
      at = next;
      // The remaining names are joined as they stand, without being looked up, and the walk stops.
      for (const std::string& rest : left) at += "/" + rest;
      break;
    }
    if (S_ISLNK(e->mode)) {
      // Only the link's owner is checked, not its mode bits.
      if (!waySafe || e->uid != 0) return {PortLinkVerdict::Untrusted, path};
      // The count covers every link followed in the whole walk, so the 41st link gives TooDeep.
      if (++links > kMaxPortLinks) return {PortLinkVerdict::TooDeep, path};
      std::deque<std::string> target = namesOf(e->target);
      left.insert(left.begin(), target.begin(), target.end());
      // A relative target resolves against `at`, the directory holding the link: for /dev/modem ->
      // ttyS0, `at` is "/dev" and the next name is "ttyS0", giving "/dev/ttyS0".
      if (!e->target.empty() && e->target[0] == '/') at.clear();
      continue;
    }
    // Only entries with names still after them must be safe directories; the last name is the
    // device itself.
    if (!left.empty()) waySafe = waySafe && S_ISDIR(e->mode) && onlyRootChanges(*e);
    at = next;
  }
  // Without links the path is Plain even if directories on it are writable by others.
  if (links == 0) return {PortLinkVerdict::Plain, path};
  // Past the last link too: a directory others write could swap the device.
  if (!waySafe) return {PortLinkVerdict::Untrusted, path};
  // An empty `at` means the walk ended at the root.
  return {PortLinkVerdict::Followed, at.empty() ? std::string("/") : at};
}

PortLink resolvePortLinks(const std::string& path) {
  return resolvePortLinks(path, [](const std::string& p) -> std::optional<PathEntry> {
    struct stat st {};
    // lstat does not follow a link at the end, and any failure counts as missing.
    if (::lstat(p.c_str(), &st) != 0) return std::nullopt;
    PathEntry e{st.st_mode, st.st_uid, ""};
    if (S_ISLNK(st.st_mode)) {
      char buf[4096];
      ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
      // A target that fills the whole buffer may have been cut, so it counts as missing.
      if (n < 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
      e.target.assign(buf, static_cast<std::size_t>(n));
    }
    return e;
  });
}
