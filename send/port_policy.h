#pragma once

// Which port a caller may have the sender take the line for. The hand-over
// makes the receiving daemon give up the real fax line, and every other
// sender waits meanwhile: a caller who is not root may only name a port the
// administrator configured, in a devices file of the root-owned home. Root
// may name any port.

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "option_scan.h"

/// The name of the devices file every install has; the -f files of a run
/// count too.
inline constexpr const char* kDefaultDevicesFile = "device.fax";

/// The port path of a devices line: its first field made into a path as -d
/// and the devices line make it ("/dev/" in front unless it is there);
/// empty when the line has no port.
std::string devicesLinePort(const std::string& line);

/// May a run of `invokerUid` take the line of `portPath`? Root: any port;
/// anyone else: only a port among `configured` (port paths from devices
/// lines the administrator wrote).
bool portAllowedFor(uid_t invokerUid, const std::string& portPath, const std::vector<std::string>& configured);

/// The devices files whose ports count as configured for a run: the
/// default one and each named with -f.
std::vector<std::string> devicesFileNames(const std::vector<OptionToken>& tokens);

/// Is the file open on `fd` one only root can have written: a regular file
/// of root with one link, writable by no one else?
bool isRootsOwnFile(int fd);

/// Why a devices file with the status `st` is not taken as the
/// administrator's word (see isRootsOwnFile); null when it is.
const char* devicesFileSetAsideReason(const struct stat& st);

/// What the devices files of a run configure: the port of each file's
/// devices line, for each file that is root's own (see isRootsOwnFile) in a
/// home that only root may write; and each file that is there but set
/// aside, with the reason. Missing files give neither.
struct ConfiguredPorts {
  std::vector<std::string> ports;
  struct SetAside {
    std::string path;
    const char* why;
  };
  std::vector<SetAside> setAside;
};
ConfiguredPorts readConfiguredPorts(const std::string& home, const std::vector<std::string>& names);
