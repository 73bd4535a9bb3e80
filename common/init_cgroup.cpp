/*
 * Moves the calling process into the cgroups of process 1. It reads /proc/1/cgroup for init's
 * memberships and /proc/self/mountinfo for the cgroup and cgroup2 mounts seen here. Each
 * membership is mapped to a directory under a matching mount, and the process id is written into
 * that directory's cgroup.procs when both are root's. The parsers are plain functions over file
 * text; only joinInitCgroups and the helpers it calls touch the system.
 */
#include "init_cgroup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "common/full_io.h"

namespace {

std::vector<std::string> splitOn(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep)) parts.push_back(part);
  return parts;
}

/// mountinfo writes a blank, tab, line feed and backslash in a path as a
/// backslash and three octal digits.
std::string decodeOctal(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Needs three octal digits after the backslash, the first at most 3 so the value fits a byte:
    // "\040" becomes a blank (32).
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool hasAll(const std::string& options, const std::string& controllers) {
  std::vector<std::string> have = splitOn(options, ',');
  for (const std::string& want : splitOn(controllers, ',')) {
    bool found = false;
    // Each wanted controller must appear as a whole option, so "cpu" does not match "cpuacct".
    for (const std::string& h : have) found = found || h == want;
    if (!found) return false;
  }
  return true;
}

std::string readSmallFile(const char* path) {
  std::string content;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  // Capped at 1 MiB; a failed read gives empty text, which the parsers treat as having no lines.
  if (!readHead(fd, 1 << 20, content)) content.clear();
  ::close(fd);
  return content;
}

/// Writes our process id into <dir>/cgroup.procs, both root's.
bool joinCgroup(const std::string& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return false;
  struct stat st {};
  bool ok = false;
  // O_NOFOLLOW refuses a symbolic link as the last path component, and the owner checks require
  // root for both the directory and cgroup.procs.
  if (::fstat(dfd, &st) == 0 && st.st_uid == 0) {
    int fd = ::openat(dfd, "cgroup.procs", O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      ok = ::fstat(fd, &st) == 0 && st.st_uid == 0 && writeFully(fd, pid.data(), pid.size());
      ::close(fd);
    }
  }
  ::close(dfd);
  return ok;
}

}  // namespace

std::vector<CgroupMembership> parseProcCgroup(const std::string& text) {
  std::vector<CgroupMembership> out;
  for (const std::string& line : splitOn(text, '\n')) {
    std::size_t a = line.find(':');
    std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    // Keeps only lines of the form id:controllers:/path; "0::/init.scope" gives id 0, no
    // controllers and path /init.scope.
    if (b == std::string::npos || line.compare(b + 1, 1, "/") != 0) continue;
    out.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return out;
}

std::vector<CgroupMount> parseCgroupMounts(const std::string& mountinfo) {
  // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE SUPEROPTIONS
  std::vector<CgroupMount> out;
  for (const std::string& line : splitOn(mountinfo, '\n')) {
    std::vector<std::string> f = splitOn(line, ' ');
    std::size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // Needs the filesystem type, source and super options after the dash; f[3] is the mount's root
    // and f[4] its mount point.
    if (dash + 3 >= f.size()) continue;
    const std::string& type = f[dash + 1];
    if (type != "cgroup" && type != "cgroup2") continue;
    out.push_back({decodeOctal(f[3]), decodeOctal(f[4]), type, f[dash + 3]});
  }
  return out;
}

std::string cgroupDirectory(const CgroupMembership& m, const std::vector<CgroupMount>& mounts) {
  // Hierarchy 0 with an empty controller list is the cgroup2 tree; any other needs a cgroup mount
  // whose super options name every controller.
  const bool unified = m.id == "0" && m.controllers.empty();
  for (const CgroupMount& mt : mounts) {
    if (unified ? mt.fsType != "cgroup2" : mt.fsType != "cgroup" || !hasAll(mt.superOptions, m.controllers))
      continue;
    // A mount shows the cgroups below its root only.
    if (mt.root == "/") return m.path == "/" ? mt.mountPoint : mt.mountPoint + m.path;
    if (m.path == mt.root) return mt.mountPoint;
    // Example: a mount with root /a at /sys/fs/cgroup/x maps path /a/b to /sys/fs/cgroup/x/b,
    // while /ab does not match.
    if (m.path.compare(0, mt.root.size() + 1, mt.root + "/") == 0) return mt.mountPoint + m.path.substr(mt.root.size());
  }
  return "";
}

int joinInitCgroups() {
  std::vector<CgroupMount> mounts = parseCgroupMounts(readSmallFile("/proc/self/mountinfo"));
  int joined = 0;
  for (const CgroupMembership& m : parseProcCgroup(readSmallFile("/proc/1/cgroup"))) {
    std::string dir = cgroupDirectory(m, mounts);
    // Counts only directories actually joined; a membership with no matching mount is skipped.
    if (!dir.empty() && joinCgroup(dir)) ++joined;
  }
  return joined;
}
