#pragma once

// Root's own cgroups for the setuid programs. A caller with a cgroup of its
// own (systemd gives every logged-in user one) could freeze, throttle or
// kill a setuid run through it: the spooler while it holds the run lock
// that every other user's command waits for, the sender while it holds the
// shared line. So both join process 1's cgroups, which only root controls,
// wherever the system lets root.

#include <string>
#include <vector>

/// One line of /proc/PID/cgroup: "ID:CONTROLLERS:PATH" (ID 0 and no
/// controllers for the unified hierarchy).
struct CgroupMembership {
  std::string id;
  std::string controllers;
  std::string path;
};
std::vector<CgroupMembership> parseProcCgroup(const std::string& text);

/// A cgroup file system mount from /proc/self/mountinfo: the cgroup that is
/// its root, where it is mounted, its type and its super options.
struct CgroupMount {
  std::string root;
  std::string mountPoint;
  std::string fsType;
  std::string superOptions;
};
/// The cgroup and cgroup2 mounts of a mountinfo text, with octal escapes
/// ("\040" for a blank) decoded.
std::vector<CgroupMount> parseCgroupMounts(const std::string& mountinfo);

/// The directory of `m`'s cgroup under the first mount of its hierarchy that
/// shows it, or empty when none does.
std::string cgroupDirectory(const CgroupMembership& m, const std::vector<CgroupMount>& mounts);

/// Moves the calling process into each of process 1's cgroups whose
/// directory is root's; a hierarchy that is not mounted here, or where the
/// move is refused, stays as it was. Returns how many hierarchies it joined.
int joinInitCgroups();
