/*
 * Decides which ports a caller who is not root may name, from devices files in a home directory.
 * readConfiguredPorts opens each named file without following a link at its end. It sets aside any
 * file that is not a regular, root-owned, single-link file writable by no one else, and every such
 * file when others can write the home. From each remaining file it takes the port of its devices
 * line. portAllowedFor checks a port path against that list, and devicesFileNames collects the
 * default file plus each distinct -f argument.
 */
#include "port_policy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "devices_line.h"
#include "sender_messages.h"
#include "sender_options.h"

std::string devicesLinePort(const std::string& line) {
  int count = 0;
  // Only the port field of the split line is used.
  auto fields = splitDevicesLine(line, 0, count);
  const std::string& port = fields[kFieldPort];
  return port.empty() ? std::string() : portPathOf(port);
}

bool portAllowedFor(uid_t invokerUid, const std::string& portPath, const std::vector<std::string>& configured) {
  if (invokerUid == 0) return true;
  if (portPath.empty()) return false;
  // The match is exact string equality, so "/dev/ttyS0" and "/dev//ttyS0" do not match.
  return std::find(configured.begin(), configured.end(), portPath) != configured.end();
}

std::vector<std::string> devicesFileNames(const std::vector<OptionToken>& tokens) {
  std::vector<std::string> names{kDefaultDevicesFile};
  for (const OptionToken& t : tokens)
    if (t.option == 'f' && std::find(names.begin(), names.end(), t.argument) == names.end()) names.push_back(t.argument);
  return names;
}

const char* devicesFileSetAsideReason(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return msg::kNotRegularFile;
  if (st.st_uid != 0) return msg::kNotRootsFile;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return msg::kWritableByOthers;
  if (st.st_nlink != 1) return msg::kSeveralLinks;
  return nullptr;
}

bool isRootsOwnFile(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && devicesFileSetAsideReason(st) == nullptr;
}

namespace {

// A directory whose entries only root can change.
bool onlyRootWrites(const std::string& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == 0 &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

ConfiguredPorts readConfiguredPorts(const std::string& home, const std::vector<std::string>& names) {
  ConfiguredPorts found;
  // The home is checked once, with stat, which follows a link.
  const bool homeIsRoots = onlyRootWrites(home);
  for (const std::string& name : names) {
    if (!isPlainName(name)) continue;
    std::string path = home + "/" + name;
    // O_NOFOLLOW makes a link fail with ELOOP, which is recorded as set aside; other failures,
    // such as a missing file, give nothing. O_NONBLOCK keeps a FIFO from blocking the open.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) found.setAside.push_back({path, msg::kIsALink});
      continue;
    }
    struct stat st {};
    const char* why = ::fstat(fd, &st) != 0 ? msg::kNotRegularFile : devicesFileSetAsideReason(st);
    // A reason of the file's own takes precedence over the home's.
    if (why == nullptr && !homeIsRoots) why = msg::kHomeOpenToOthers;
    if (why != nullptr) {
      found.setAside.push_back({path, why});
    } else {
      std::string port = devicesLinePort(readDevicesLine(fd));
      if (!port.empty()) found.ports.push_back(port);
    }
    ::close(fd);
  }
  return found;
}
