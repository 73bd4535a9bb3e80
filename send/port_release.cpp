// The end of the line: the modem hung up, DTR dropped, the port closed
// and the device lock given back.
#include "port.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "debug_log.h"
#include "device_lock.h"
#include "sender_context.h"
#include "sender_messages.h"
#include "signals.h"

namespace {

const char* const kCleanPort = "\ncleanPort: ";

}  // namespace

void hangUpModem(SenderContext& ctx) {
  if (ctx.iDebugLevel > 0) std::fputs(msg::kHangingUp, stderr);
  sleepChecked(ctx, 2);
  ssize_t w = ctx.iPortIO >= 0 ? ::write(ctx.iPortIO, "+++\r", 4) : -1;
  sleepChecked(ctx, 1);
  w = ctx.iPortIO >= 0 ? ::write(ctx.iPortIO, "ath\r", 4) : -1;
  (void)w;
  sleepChecked(ctx, 1);
}

void cleanPort(SenderContext& ctx) {
  traceEntry(ctx, kCleanPort);
  if (ctx.iPortIO >= 0) {
    writeDebugLogf(ctx, 5, "%sResetting port: FORCE DTR LOW", kCleanPort);
    // Dropping DTR hangs up our own line; that SIGHUP is expected.
    std::signal(SIGHUP, SIG_IGN);
    PortState& ps = ctx.port;
    if (!ps.settingsValid && ::tcgetattr(ctx.iPortIO, &ps.PortSettings) == 0) ps.settingsValid = true;
    if (ps.settingsValid) {
      ps.PortSettings.c_cflag &= ~static_cast<tcflag_t>(CREAD | CLOCAL);
      ps.PortSettings.c_cflag = withSpeed(ps.PortSettings.c_cflag, B0);
      ::tcsetattr(ctx.iPortIO, TCSANOW, &ps.PortSettings);
    }
    CloseComPort(ctx);
  }
  if (ctx.portFd >= 0) ::close(ctx.portFd);
  ctx.portFd = -1;
  removeDeviceLockIfOurs(ctx);
  writeDebugLogf(ctx, 5, "%sCOMPLETE", kCleanPort);
}
