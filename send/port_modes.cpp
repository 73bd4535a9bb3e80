// The port's modes: raw mode at the data rate, the fax rate, flow control,
// as termios arithmetic over values and the calls that apply it.
#include "port.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "debug_log.h"
#include "sender_context.h"
#include "status_entries.h"

namespace {

// Prefixes for the debug log and trace of each function below.
const char* const kSetMdmData = "\nsetMdmData: ";
const char* const kSetMdmFaxRate = "\nsetMdmFaxRate: ";
const char* const kSetModemHandshake = "\nsetModemHandshake: ";
const char* const kSetPortIXON = "\nsetPortIXON: ";

// Each flag word is logged as a signed decimal at level 2.
void logTermios(SenderContext& ctx, const char* prefix, const char* what, const struct termios& t) {
  writeDebugLogf(ctx, 2, "%s\t%s c_cflag %d", prefix, what, static_cast<int>(t.c_cflag));
  writeDebugLogf(ctx, 2, "%s\t%s c_iflag %d", prefix, what, static_cast<int>(t.c_iflag));
  writeDebugLogf(ctx, 2, "%s\t%s c_oflag %d", prefix, what, static_cast<int>(t.c_oflag));
  writeDebugLogf(ctx, 2, "%s\t%s c_lflag %d", prefix, what, static_cast<int>(t.c_lflag));
}

// Sets the status text, writes a time-of-day status entry to statusFd and records `code` as the
// final error; callers then return 0.
void failWith(SenderContext& ctx, int statusFd, const char* text, int code) {
  setStatusText(ctx, text);
  makeStatusEntry(ctx, kEntryTimeOfDay, statusFd);
  ctx.iFinalError = code;
}

}  // namespace

// Only bits in kRawKeepMask survive. dataRate is ORed in as given, without the kSpeedBits mask
// that withSpeed applies.
tcflag_t rawModeCflag(tcflag_t cflag, int dataRate) {
  return (cflag & kRawKeepMask) | static_cast<tcflag_t>(dataRate) | kRawSetBits;
}

// speedCode is masked to the speed field, so its stray bits cannot change other flags.
tcflag_t withSpeed(tcflag_t cflag, int speedCode) {
  return (cflag & ~kSpeedBits) | (static_cast<tcflag_t>(speedCode) & kSpeedBits);
}

// Clears all input and local flags and turns off output post-processing only. VMIN and VTIME of 0
// make read return at once with whatever is waiting, which nextByte relies on.
void applyRawMode(struct termios& t, int dataRate) {
  t.c_iflag = 0;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag = 0;
  t.c_cflag = rawModeCflag(t.c_cflag, dataRate);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// Mode 0 is RTS/CTS with CLOCAL cleared, so the modem's carrier matters. Mode 1 is XON/XOFF with
// CLOCAL set. Any other mode leaves `t` unchanged.
void applyHandshake(struct termios& t, int mode) {
  if (mode == 0) {
    t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    t.c_cflag |= kRtsCtsExtraBits;
    t.c_lflag |= NOFLSH;
  } else if (mode == 1) {
    t.c_cflag |= CLOCAL;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXANY);
    t.c_iflag |= IXON | IXOFF;
    t.c_lflag |= NOFLSH;
  }
}

// Reads the port's settings, applies raw mode at the data rate, then the handshake. It returns 1
// on success (through setModemHandshake) and 0 on failure.
int setMdmData(SenderContext& ctx, int statusFd) {
  traceEntry(ctx, kSetMdmData);
  ctx.iFinalError = 0;
  PortState& ps = ctx.port;
  // A port whose settings cannot be read cannot be set: applying an
  // unread record would put garbage into the line settings.
  if (ctx.iPortIO < 0 || ::tcgetattr(ctx.iPortIO, &ps.PortSettings) != 0) {
    // Marking the record invalid makes setMdmFaxRate and setPortIXON read the port again instead
    // of reusing it.
    ps.settingsValid = false;
    failWith(ctx, statusFd, "FAILED - SET DATA BAUD RATE", 142);
    return 0;
  }
  // The record counts as valid from here on, even if the set below fails.
  ps.settingsValid = true;
  struct termios& t = ps.PortSettings;
  logTermios(ctx, kSetMdmData, "GET", t);
  writeDebugLogf(ctx, 2, "%s\tGET c_cc %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", kSetMdmData, t.c_cc[0],
                 t.c_cc[1], t.c_cc[2], t.c_cc[3], t.c_cc[4], t.c_cc[5], t.c_cc[6], t.c_cc[7], t.c_cc[8], t.c_cc[9],
                 t.c_cc[10], t.c_cc[11], t.c_cc[12], t.c_cc[13], t.c_cc[14]);
  applyRawMode(t, ctx.settings.dataRate);
  int r = ::tcsetattr(ctx.iPortIO, TCSANOW, &t);
  logTermios(ctx, kSetMdmData, "SET", t);
  writeDebugLogf(ctx, 2, "%s\tSET c_cc[VMIN] %d c_cc[VTIME] %d", kSetMdmData, t.c_cc[VMIN], t.c_cc[VTIME]);
  if (r != 0) {
    failWith(ctx, statusFd, "FAILED - SET DATA BAUD RATE", 142);
    return 0;
  }
  return setModemHandshake(ctx, statusFd);
}

int setMdmFaxRate(SenderContext& ctx, int statusFd) {
  traceEntry(ctx, kSetMdmFaxRate);
  ctx.iFinalError = 0;
  errno = 0;
  PortState& ps = ctx.port;
  int r = -1;
  // A valid stored record is reused without a fresh read, and only its speed field changes.
  if (ctx.iPortIO >= 0 && (ps.settingsValid || ::tcgetattr(ctx.iPortIO, &ps.PortSettings) == 0)) {
    ps.settingsValid = true;
    ps.PortSettings.c_cflag = withSpeed(ps.PortSettings.c_cflag, ctx.settings.faxRate);
    r = ::tcsetattr(ctx.iPortIO, TCSANOW, &ps.PortSettings);
  }
  // With no open port r stays -1, and errno, cleared above, is logged as 0.
  writeDebugLogf(ctx, 2, "%sTCSET status: %d\terrno %d", kSetMdmFaxRate, r, r != 0 ? errno : 0);
  if (r != 0) {
    failWith(ctx, statusFd, "FAILED - SET FAX BAUD RATE", 156);
    return 0;
  }
  return setModemHandshake(ctx, statusFd);
}

int setModemHandshake(SenderContext& ctx, int statusFd) {
  traceEntry(ctx, kSetModemHandshake);
  ctx.iFinalError = 0;
  int mode = ctx.settings.handshake;
  PortState& ps = ctx.port;
  // This changes CLOCAL in the stored record only; the port itself is set below from a fresh read
  // into `own`.
  if (mode == 1) ps.PortSettings.c_cflag |= CLOCAL;
  else ps.PortSettings.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  writeDebugLogf(ctx, 1, "\nSETTING: Linux Port handshake to %s ", mode == 0 ? "CTSRTS" : "XON-XOFF");

  // Zero-initialised, so the log block shows zeros when the read fails or no mode applies.
  struct termios own {};
  int outcome = 1;
  // For any mode other than 0 or 1, nothing is applied and the outcome stays 1, a success.
  if (mode == 0 || mode == 1) {
    if (ctx.iPortIO < 0 || ::tcgetattr(ctx.iPortIO, &own) != 0) {
      outcome = -1;
    } else {
      applyHandshake(own, mode);
      if (::tcsetattr(ctx.iPortIO, TCSANOW, &own) != 0) outcome = -1;
    }
  }
  if (ctx.fileErrorLog >= 0) {
    // This block is written whatever the debug level.
    std::string block = formatString("%s:LINUX TERMIOS: Returned (%d)", kSetModemHandshake, outcome) +
                        formatString("%s:c_iflag %10X", kSetModemHandshake, static_cast<unsigned>(own.c_iflag)) +
                        formatString("%s:c_oflag %10X", kSetModemHandshake, static_cast<unsigned>(own.c_oflag)) +
                        formatString("%s:c_cflag %10X", kSetModemHandshake, static_cast<unsigned>(own.c_cflag)) +
                        formatString("%s:c_lflag %10X", kSetModemHandshake, static_cast<unsigned>(own.c_lflag));
    ssize_t w = ::write(ctx.fileErrorLog, block.data(), block.size());
    (void)w;
  }
  if (outcome == -1) {
    failWith(ctx, statusFd, "FAILED - COULDN'T SET HANDSHAKE", 157);
    return 0;
  }
  return 1;
}

void setPortIXON(SenderContext& ctx, bool on) {
  traceEntry(ctx, kSetPortIXON);
  PortState& ps = ctx.port;
  if (!ps.settingsValid && ctx.iPortIO >= 0 && ::tcgetattr(ctx.iPortIO, &ps.PortSettings) == 0)
    ps.settingsValid = true;
  if (on) ps.PortSettings.c_iflag |= IXON | IXOFF;
  else ps.PortSettings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  // r is -1 when no port is open. A failure is only logged; the caller gets no result.
  int r = ctx.iPortIO >= 0 ? ::tcsetattr(ctx.iPortIO, TCSANOW, &ps.PortSettings) : -1;
  writeDebugLogf(ctx, 2, on ? "%s XON/XOFF Handshake ON status %d" : "%s XON/XOFF Handshake OFF status %d",
                 kSetPortIXON, r);
}
