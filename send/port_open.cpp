// Opening the port: the start-up's test with the caller's rights, the
// fresh open of that very terminal for the run, and closing it.
#include "port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "debug_log.h"
#include "sender_context.h"
#include "signals.h"

int OpenComPort(SenderContext& ctx, const char* path, int extraFlags) {
  int fd = ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
  if (fd < 0) {
    writeDebugLogf(ctx, 1, "\nOpenComPort: Failed to open device [%s]", path);
    ctx.iFinalError = 1001;
    finishRun(ctx);
  }
  ctx.iPortIO = fd;
  ctx.port.settingsValid = false;
  return fd;
}

bool isTestedTerminal(const struct stat& tested, const struct stat& fresh, bool freshIsTerminal) {
  return S_ISCHR(tested.st_mode) && S_ISCHR(fresh.st_mode) && fresh.st_rdev == tested.st_rdev && freshIsTerminal;
}

int openTestedPortAnew(int tested) {
  struct stat was {};
  if (::fstat(tested, &was) != 0) return -1;
  // The descriptor's own /proc entry leads to the very device file the
  // caller opened, whatever its path names now.
  const std::string self = "/proc/self/fd/" + std::to_string(tested);
  int fd = ::open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !isTestedTerminal(was, now, ::isatty(fd) == 1)) {
    ::close(fd);
    errno = ENODEV;
    return -1;
  }
  return fd;
}

int reopenTestedPort(SenderContext& ctx) {
  if (ctx.portFd < 0) {
    errno = EBADF;
    return -1;
  }
  // A hang-up (carrier lost with CLOCAL clear, or the receiving side's login
  // hanging up the terminal) kills every description open at that moment,
  // the tested one and its copies included; a fresh open of the same device
  // works again. Only where that cannot be had is the tested one copied.
  int fd = openTestedPortAnew(ctx.portFd);
  if (fd < 0) fd = ::fcntl(ctx.portFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return -1;
  ctx.iPortIO = fd;
  ctx.port.settingsValid = false;
  return fd;
}

int CloseComPort(SenderContext& ctx) {
  if (ctx.iPortIO < 0) return 0;
  int r = ::close(ctx.iPortIO);
  ctx.iPortIO = -1;
  ctx.port.readerFd = -1;
  ctx.port.aheadLen = ctx.port.aheadPos = 0;
  return r;
}
