#include "relay_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

off_t relaySlotOffset(uid_t owner, int slot) {
  return static_cast<off_t>(owner) * kRelaysPerOwner + slot;
}

int takeRelaySlot(const std::string& path, uid_t owner) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  for (int slot = 0; slot < kRelaysPerOwner; ++slot) {
    // An open file description's lock: it goes with the descriptor into the
    // relay and ends with the last copy, however the relay ends.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = relaySlotOffset(owner, slot);
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return fd;
    if (errno != EAGAIN && errno != EACCES) break;
  }
  int saved = errno;
  ::close(fd);
  errno = saved == EAGAIN || saved == EACCES ? EBUSY : saved;
  return -1;
}
