#pragma once

// A configured port may be a link: /dev/modem, or the name udev gives a USB
// modem under /dev/serial/by-id. The run follows it only where nobody but
// root can change where it leads: the link and every directory on the way
// are root's and writable by no one else. A link anyone else controls could
// be pointed at another terminal between the check and the open, so it is
// refused. The walk is a plain function over a look-up; resolvePortLinks
// without one looks at the file system (lstat, readlink).

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

/// What the walk needs of one path: its type, permission bits and owner,
/// and for a link where it leads.
struct PathEntry {
  mode_t mode = 0;
  uid_t uid = 0;
  std::string target;  // a link's contents
};
/// The entry of a path without following a link at its end; none when missing.
using PathLookup = std::function<std::optional<PathEntry>(const std::string& path)>;

enum class PortLinkVerdict {
  Plain,      // no link on the way: the path as given
  Followed,   // every link on the way is root's, in directories only root writes
  Untrusted,  // a link, or a directory on a linked way, someone else can change
  TooDeep,    // more links than kMaxPortLinks
};
inline constexpr int kMaxPortLinks = 40;

struct PortLink {
  PortLinkVerdict verdict = PortLinkVerdict::Plain;
  std::string path;  // Plain: the path as given; Followed: the path with no link left
};

/// Walks the absolute `path` one name at a time, following links.
PortLink resolvePortLinks(const std::string& path, const PathLookup& look);
PortLink resolvePortLinks(const std::string& path);
