/*
 * Drives the modem's serial port: opening and reopening it, termios settings, writing commands,
 * reading replies under deadlines, and releasing it. A single per-process state (ctx.iPortIO,
 * ctx.port's read-ahead buffer, cached settings and expected echo, and PortIOBuffer) is shared by
 * every function here. Reads all go through nextByte, which refills a read-ahead buffer with
 * non-blocking reads and waits in poll until a monotonic deadline. Commands leave from
 * PortIOBuffer, and replies land back in it with a zero byte behind them. Termios steps reuse the
 * cached PortSettings once a read of them has succeeded (settingsValid), and any new descriptor
 * clears that flag.
 */
#include "port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "debug_log.h"
#include "reply_lines.h"
#include "device_lock.h"
#include "sender_context.h"
#include "signals.h"
#include "status_entries.h"

namespace {

using Clock = std::chrono::steady_clock;

// Prefixes that open this file's trace and debug lines, one per operation.
const char* const kGetPortInput = "\ngetPortInput: ";
const char* const kWritePortText = "\nwritePortText: ";
const char* const kSetMdmData = "\nsetMdmData: ";
const char* const kSetMdmFaxRate = "\nsetMdmFaxRate: ";
const char* const kSetModemHandshake = "\nsetModemHandshake: ";
const char* const kSetPortIXON = "\nsetPortIXON: ";
const char* const kChkMdmWait = "\nchkMdmWait: ";
const char* const kChkMdmStart = "\nchkMdmStart: ";
const char* const kCleanPort = "\ncleanPort: ";
const char* const kParsePortInput = "\nParsePortInput: ";

// Milliseconds from now to `deadline` for poll: 0 once it has passed, and at most one day so the
// count always fits an int.
int msLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000LL * 3600 * 24));
}

// How a wait for one byte ended: a byte, the deadline, or a port that can no longer give data
// (closed, hung up, failed read or poll).
enum class ByteResult { Byte, Timeout, LineGone };

// The next byte of the port by `deadline`. A hung-up line (the modem side
// closed, carrier lost) ends the wait at once instead of spinning on it.
ByteResult nextByte(SenderContext& ctx, Clock::time_point deadline, unsigned char& out) {
  // Read-ahead bytes belong to the descriptor that read them; when iPortIO has changed (reopened
  // or closed), those bytes are thrown away rather than served from the new port.
  PortState& ps = ctx.port;
  if (ps.readerFd != ctx.iPortIO) {
    ps.readerFd = ctx.iPortIO;
    ps.aheadLen = ps.aheadPos = 0;
  }
  for (;;) {
    if (ps.aheadPos < ps.aheadLen) {
      out = ps.ahead[ps.aheadPos++];
      return ByteResult::Byte;
    }
    // No descriptor: nothing can come, so no wait is made.
    if (ctx.iPortIO < 0) return ByteResult::LineGone;
    ssize_t n = ::read(ctx.iPortIO, ps.ahead, sizeof ps.ahead);
    if (n > 0) {
      ps.aheadLen = static_cast<int>(n);
      ps.aheadPos = 0;
      continue;
    }
    // A signal broke the read: pending signals are handled, then the read is tried again with the
    // same deadline.
    if (n < 0 && errno == EINTR) {
      handlePendingSignals(ctx);
      continue;
    }
    // With raw mode's VMIN and VTIME of 0 and O_NONBLOCK, a read of 0 or EAGAIN means nothing is
    // there yet; only then does the loop wait in poll.
    if (n < 0 && errno != EAGAIN) return ByteResult::LineGone;
    int wait = msLeft(deadline);
    if (wait == 0) return ByteResult::Timeout;
    struct pollfd p {ctx.iPortIO, POLLIN, 0};
    int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) {
      handlePendingSignals(ctx);
      continue;
    }
    if (r < 0) return ByteResult::LineGone;
    // Hang-up or error with no data left to read ends the wait, since polling again would return
    // at once forever.
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0)
      return ByteResult::LineGone;
    if (r > 0 && (p.revents & POLLIN) != 0) {
      // A hung-up pty reports POLLIN with POLLHUP and reads 0 or EIO.
      ssize_t m = ::read(ctx.iPortIO, ps.ahead, sizeof ps.ahead);
      if (m > 0) {
        ps.aheadLen = static_cast<int>(m);
        ps.aheadPos = 0;
        continue;
      }
      if (m < 0 && errno == EINTR) continue;
      // Spurious readiness: the loop reads again or, with the deadline gone, reports Timeout.
      if (m < 0 && errno == EAGAIN) continue;
      return ByteResult::LineGone;
    }
  }
}

// Dumps the four flag words of `t` at debug level 2, one line each.
void logTermios(SenderContext& ctx, const char* prefix, const char* what, const struct termios& t) {
  writeDebugLogf(ctx, 2, "%s\t%s c_cflag %d", prefix, what, static_cast<int>(t.c_cflag));
  writeDebugLogf(ctx, 2, "%s\t%s c_iflag %d", prefix, what, static_cast<int>(t.c_iflag));
  writeDebugLogf(ctx, 2, "%s\t%s c_oflag %d", prefix, what, static_cast<int>(t.c_oflag));
  writeDebugLogf(ctx, 2, "%s\t%s c_lflag %d", prefix, what, static_cast<int>(t.c_lflag));
}

// Common failure tail of the termios steps: status text, a timed status entry to `statusFd`, and
// the code in iFinalError.
void failWith(SenderContext& ctx, int statusFd, const char* text, int code) {
  setStatusText(ctx, text);
  makeStatusEntry(ctx, kEntryTimeOfDay, statusFd);
  ctx.iFinalError = code;
}

}  // namespace

// Keeps only the bits of kRawKeepMask, then ORs in `dataRate` as the speed code plus kRawSetBits.
tcflag_t rawModeCflag(tcflag_t cflag, int dataRate) {
  return (cflag & kRawKeepMask) | static_cast<tcflag_t>(dataRate) | kRawSetBits;
}

// Replaces only the speed bits; e.g. speed code B0 clears them all, which cleanPort uses to drop
// DTR.
tcflag_t withSpeed(tcflag_t cflag, int speedCode) {
  return (cflag & ~kSpeedBits) | (static_cast<tcflag_t>(speedCode) & kSpeedBits);
}

// Raw, unbuffered port: no input or output processing, and VMIN and VTIME of 0 so a read returns
// at once with what is there, which nextByte's poll loop relies on.
void applyRawMode(struct termios& t, int dataRate) {
  t.c_iflag = 0;
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag = 0;
  t.c_cflag = rawModeCflag(t.c_cflag, dataRate);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

// Mode 0 makes the modem lines count (CLOCAL off) and uses hardware flow; mode 1 ignores them and
// uses XON/XOFF both ways. Other modes leave `t` unchanged.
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

int OpenComPort(SenderContext& ctx, const char* path, int extraFlags) {
  // O_NOCTTY keeps the modem line from becoming the process's controlling terminal; O_NONBLOCK
  // lets opening and reads proceed without carrier.
  int fd = ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extraFlags);
  if (fd < 0) {
    writeDebugLogf(ctx, 1, "\nOpenComPort: Failed to open device [%s]", path);
    ctx.iFinalError = 1001;
    finishRun(ctx);
  }
  ctx.iPortIO = fd;
  // A new descriptor: the next termios step must read its settings afresh instead of using the
  // cache.
  ctx.port.settingsValid = false;
  return fd;
}

// All four conditions must hold: both character devices, the same device number, and the fresh
// descriptor a terminal.
bool isTestedTerminal(const struct stat& tested, const struct stat& fresh, bool freshIsTerminal) {
  return S_ISCHR(tested.st_mode) && S_ISCHR(fresh.st_mode) && fresh.st_rdev == tested.st_rdev && freshIsTerminal;
}

int openTestedPortAnew(int tested) {
  struct stat was {};
  // The tested descriptor's identity is taken first, so the fresh open can be compared with it.
  if (::fstat(tested, &was) != 0) return -1;
  // The descriptor's own /proc entry leads to the very device file the
  // caller opened, whatever its path names now.
  const std::string self = "/proc/self/fd/" + std::to_string(tested);
  int fd = ::open(self.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !isTestedTerminal(was, now, ::isatty(fd) == 1)) {
    ::close(fd);
    // A different or non-terminal file is closed and reported as ENODEV.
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
  // Fallback: a copy shares the tested open description, hang-up state included.
  if (fd < 0) fd = ::fcntl(ctx.portFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return -1;
  ctx.iPortIO = fd;
  ctx.port.settingsValid = false;
  return fd;
}

int CloseComPort(SenderContext& ctx) {
  // Already closed: nothing to do, result 0.
  if (ctx.iPortIO < 0) return 0;
  int r = ::close(ctx.iPortIO);
  ctx.iPortIO = -1;
  // Read-ahead bytes are dropped with the descriptor, so none are served after a later open.
  ctx.port.readerFd = -1;
  ctx.port.aheadLen = ctx.port.aheadPos = 0;
  return r;
}

int writePortText(SenderContext& ctx) {
  writeDebugLogf(ctx, 10, "%s BEGIN", kWritePortText);
  // Bounded by the buffer size less one, so a buffer with no zero byte still gives a length.
  std::size_t len = strnlen(ctx.PortIOBuffer, kPortIOBufferSize - 1);
  writeDebugLogf(ctx, 10, "%s\tBUFFFER:\t[%.*s]", kWritePortText, static_cast<int>(len), ctx.PortIOBuffer);
  int ok = 1;
  if (len > 0) {
    ssize_t n;
    do {
      n = ctx.iPortIO >= 0 ? ::write(ctx.iPortIO, ctx.PortIOBuffer, len) : -1;
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(len)) {
      ctx.iFinalError = 172;
      ok = 0;
    }
  }
  // The buffer is cleared whether or not the write succeeded.
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);
  return ok;
}

int writePortString(SenderContext& ctx, const std::string& text) {
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);
  // Texts longer than 4095 bytes are cut so the buffer keeps its zero byte.
  std::memcpy(ctx.PortIOBuffer, text.data(), std::min<std::size_t>(text.size(), kPortIOBufferSize - 1));
  return writePortText(ctx);
}

int writeCommandText(SenderContext& ctx, const std::string& text) {
  dropStaleInput(ctx);
  // The echo awaited is the text up to its first CR or LF: "AT+FCLASS=2\r" expects "AT+FCLASS=2".
  std::string echo = text.substr(0, text.find_first_of("\r\n"));
  int written = writePortString(ctx, text);
  // After a failed write no echo is expected, so the next read does not look for one.
  ctx.port.echo = written == 1 ? echo : std::string();
  return written;
}

int getPortInput(SenderContext& ctx, unsigned uTimeOutSecs, int iMaxChars, int iTerminateChar,
                 int iTerminateCount) {
  traceEntry(ctx, kGetPortInput);
  ctx.iAlarmFlag = 0;
  // Only the low byte counts, read as signed: 257 acts as 1.
  int terminateCount = static_cast<std::int8_t>(iTerminateCount);
  writeDebugLogf(ctx, 10, "%sBEGIN uTimeOutSecs %d iMaxChars %d iTerminateChar %d iTerminateCount %d", kGetPortInput,
                 static_cast<int>(uTimeOutSecs), iMaxChars, iTerminateChar, terminateCount);
  int terminator = iTerminateChar;
  // Defaults: with neither given, one line feed ends the reply; a terminator with no count waits
  // for one zero byte.
  if (terminator == 0 && terminateCount == 0) {
    terminator = '\n';
    terminateCount = 1;
  } else if (terminateCount == 0) {
    terminateCount = 1;
    terminator = 0;
  }
  // One place of the buffer always stays zero, so the reply is a text.
  int maxChars = std::min(iMaxChars, kPortIOBufferSize - 1);
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);

  int count = 0;
  int terminators = 0;
  auto deadline = Clock::now() + std::chrono::seconds(uTimeOutSecs);
  // Each terminator counts wherever it falls, so a count of 2 with '\n' reads two lines.
  while (count < maxChars && terminators < terminateCount) {
    if (count > 0) writeDebugLogf(ctx, 13, "%s fread LOOP iInputCounter %d", kGetPortInput, count);
    unsigned char c = 0;
    ByteResult r = nextByte(ctx, deadline, c);
    if (r != ByteResult::Byte) break;
    ctx.PortIOBuffer[count] = static_cast<char>(c);
    writeDebugLogf(ctx, 10, "%s Received char [%c] %02x", kGetPortInput, c, c);
    if (c == static_cast<unsigned char>(terminator)) ++terminators;
    ++count;
    // After the first byte, each next byte must come within kByteGapSecs of the last.
    deadline = Clock::now() + std::chrono::seconds(kByteGapSecs);
  }
  // Terminators reached count as complete even when maxChars was reached at the same byte.
  if (terminators >= terminateCount) {
    writeDebugLogf(ctx, 10, "%s Returning 0, RECEIVED %s", kGetPortInput, ctx.PortIOBuffer);
    return 0;
  }
  if (count > 0) {
    writeDebugLogf(ctx, 10, "%sReturning %d, length of data received", kGetPortInput, count);
    return count;
  }
  writeDebugLogf(ctx, 10, "%s Returning -1, no characters received\n", kGetPortInput);
  return -1;
}

namespace {

const char* const kReadReply = "\nreadReply: ";

Clock::time_point replyEnd(unsigned uTimeOutSecs) {
  // The hard bound of a whole read: the first-byte wait plus kReplyTimeLimitSecs, however steadily
  // bytes keep coming.
  return Clock::now() + std::chrono::seconds(uTimeOutSecs) + std::chrono::seconds(kReplyTimeLimitSecs);
}

int readReplyOf(SenderContext& ctx, ReplyReading::Scope scope, unsigned uTimeOutSecs, int lineLimit,
                Clock::time_point until) {
  traceEntry(ctx, kReadReply);
  ctx.iAlarmFlag = 0;
  writeDebugLogf(ctx, 10, "%sBEGIN uTimeOutSecs %d lineLimit %d %s", kReadReply, static_cast<int>(uTimeOutSecs),
                 lineLimit, scope == ReplyReading::Scope::OneLine ? "one line" : "whole reply");
  ReplyReading reading(scope, static_cast<std::size_t>(lineLimit < 0 ? 0 : lineLimit), kPortIOBufferSize - 1);
  PortState& ps = ctx.port;
  reading.expectEcho(ps.echo);
  // The first wait is the shorter of uTimeOutSecs and what is left of `until`.
  auto deadline = std::min(until, Clock::now() + std::chrono::seconds(uTimeOutSecs));
  bool overtime = false;
  for (;;) {
    unsigned char c = 0;
    if (nextByte(ctx, deadline, c) != ByteResult::Byte) {
      // Overtime only when the hard bound, not a per-byte wait, ended the read.
      overtime = Clock::now() >= until;
      break;
    }
    writeDebugLogf(ctx, 10, "%s Received char [%c] %02x", kReadReply, c, c);
    if (reading.feed(c)) break;
    // The reader decides the next wait: kByteGapSecs inside a line, the full time-out before a new
    // line.
    auto wait = reading.nextWait() == ReplyReading::Wait::Gap ? std::chrono::seconds(kByteGapSecs)
                                                               : std::chrono::seconds(uTimeOutSecs);
    deadline = std::min(until, Clock::now() + wait);
  }
  // Once the echo has been seen (or was never expected), it is not awaited again on the next read.
  if (!reading.lines().echoPending()) ps.echo.clear();
  if (reading.tooLong() || (overtime && reading.state() == ReplyReading::State::Partial))
    writeDebugLogf(ctx, 5, "%sno end of the reply within %d lines and %d s: cut short", kReadReply,
                   static_cast<int>(kMaxReplyLines), static_cast<int>(uTimeOutSecs + kReplyTimeLimitSecs));
  const std::string& kept = reading.lines().kept();
  // The kept text replaces the whole buffer, so nothing of an earlier reply stays behind it.
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);
  std::memcpy(ctx.PortIOBuffer, kept.data(), kept.size());
  if (reading.lines().cutLines() > 0)
    writeDebugLogf(ctx, 5, "%s%d line(s) longer than %d characters cut", kReadReply,
                   static_cast<int>(reading.lines().cutLines()), lineLimit);
  switch (reading.state()) {
    case ReplyReading::State::Complete:
      writeDebugLogf(ctx, 10, "%s Returning 0, RECEIVED %s", kReadReply, ctx.PortIOBuffer);
      return 0;
    case ReplyReading::State::Partial:
      writeDebugLogf(ctx, 10, "%sReturning %d, length of data received", kReadReply, static_cast<int>(kept.size()));
      // A cut-short read whose text was all dropped still returns 1, so it is not taken for
      // complete (0) or silent (-1).
      return kept.empty() ? 1 : static_cast<int>(kept.size());
    case ReplyReading::State::Nothing:
      break;
  }
  writeDebugLogf(ctx, 10, "%s Returning -1, no characters received\n", kReadReply);
  return -1;
}

}  // namespace

int readReply(SenderContext& ctx, unsigned uTimeOutSecs, int lineLimit) {
  return readReplyOf(ctx, ReplyReading::Scope::WholeReply, uTimeOutSecs, lineLimit, replyEnd(uTimeOutSecs));
}

int readReplyLine(SenderContext& ctx, unsigned uTimeOutSecs, int lineLimit) {
  return readReplyOf(ctx, ReplyReading::Scope::OneLine, uTimeOutSecs, lineLimit, replyEnd(uTimeOutSecs));
}

int readReplyLine(SenderContext& ctx, unsigned uTimeOutSecs, int lineLimit, Clock::time_point until) {
  return readReplyOf(ctx, ReplyReading::Scope::OneLine, uTimeOutSecs, lineLimit, until);
}

int dropStaleInput(SenderContext& ctx) {
  PortState& ps = ctx.port;
  // Read-ahead bytes count as dropped only when they came from the current descriptor.
  int dropped = ps.readerFd == ctx.iPortIO ? ps.aheadLen - ps.aheadPos : 0;
  ps.aheadLen = ps.aheadPos = 0;
  if (ctx.iPortIO >= 0) {
    char scratch[512];
    ssize_t n;
    // Bounded: a line that never stops talking must not hold the sender here.
    for (int i = 0; i < 128 && (n = ::read(ctx.iPortIO, scratch, sizeof scratch)) > 0; ++i)
      dropped += static_cast<int>(n);
    ::tcflush(ctx.iPortIO, TCIFLUSH);
  }
  if (dropped > 0) writeDebugLogf(ctx, 5, "\ndropStaleInput: %d byte(s) nobody read dropped", dropped);
  return dropped;
}

int ParsePortInput(SenderContext& ctx, const char* text) {
  traceEntry(ctx, kParsePortInput);
  std::size_t n = std::strlen(text);
  // An empty text or one longer than the buffer never matches.
  if (n == 0 || n > static_cast<std::size_t>(kPortIOBufferSize)) return 0;
  // The whole buffer is searched, zero bytes included, not just the text before the first zero.
  return memmem(ctx.PortIOBuffer, kPortIOBufferSize, text, n) != nullptr ? 1 : 0;
}

int await_data(SenderContext& ctx, int fd, int secs) {
  writeDebugLogf(ctx, 5, "\nSendurant: await_data(fd[=%d, secs=%d) ", fd, secs);
  writeDebugLogf(ctx, 15, "\nSELECT() going to do it");
  struct pollfd p {fd, POLLIN, 0};
  // A negative `secs` polls once without waiting.
  int r = ::poll(&p, 1, secs < 0 ? 0 : secs * 1000);
  int err = errno;
  writeDebugLogf(ctx, 5, "\nSendurant: await_data(): Select() returns %d, errno %d", r, r < 0 ? err : 0);
  if (r < 0 && err == EINTR) {
    handlePendingSignals(ctx);
    // An interrupting alarm counts as a time-out (0); other interruptions return poll's -1.
    if (ctx.iAlarmSeen) return 0;
  }
  return r;
}

int CanWriteComPort(SenderContext& ctx, int fd, int secs) {
  writeDebugLogf(ctx, 5, "\nSendurant: CanWriteComPort (fd[=%d, secs=%d) ", fd, secs);
  writeDebugLogf(ctx, 15, "\nSELECT() going to do it on WRITE port");
  struct pollfd p {fd, POLLOUT, 0};
  // A negative `secs` polls once without waiting.
  int r = ::poll(&p, 1, secs < 0 ? 0 : secs * 1000);
  writeDebugLogf(ctx, 5, "\nSendurant: CanWriteComPort: Select() returns %d", r);
  return r < 0 ? 1 : 0;
}

int setMdmData(SenderContext& ctx, int statusFd) {
  traceEntry(ctx, kSetMdmData);
  // Cleared first, so the code after success is 0.
  ctx.iFinalError = 0;
  PortState& ps = ctx.port;
  // A port whose settings cannot be read cannot be set: applying an
  // unread record would put garbage into the line settings.
  if (ctx.iPortIO < 0 || ::tcgetattr(ctx.iPortIO, &ps.PortSettings) != 0) {
    ps.settingsValid = false;
    failWith(ctx, statusFd, "FAILED - SET DATA BAUD RATE", 142);
    return 0;
  }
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
  // Raw mode clears CLOCAL and flow bits set earlier, so the handshake is applied again right
  // after.
  return setModemHandshake(ctx, statusFd);
}

int setMdmFaxRate(SenderContext& ctx, int statusFd) {
  traceEntry(ctx, kSetMdmFaxRate);
  ctx.iFinalError = 0;
  // Cleared so the errno logged below is this call's own.
  errno = 0;
  PortState& ps = ctx.port;
  int r = -1;
  // Cached settings are used when valid; otherwise they are read now, and a failed read means no
  // change is tried.
  if (ctx.iPortIO >= 0 && (ps.settingsValid || ::tcgetattr(ctx.iPortIO, &ps.PortSettings) == 0)) {
    ps.settingsValid = true;
    ps.PortSettings.c_cflag = withSpeed(ps.PortSettings.c_cflag, ctx.settings.faxRate);
    r = ::tcsetattr(ctx.iPortIO, TCSANOW, &ps.PortSettings);
  }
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
  // CLOCAL is kept in the cache too, so later writes of the cached settings keep the mode.
  if (mode == 1) ps.PortSettings.c_cflag |= CLOCAL;
  else ps.PortSettings.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
  writeDebugLogf(ctx, 1, "\nSETTING: Linux Port handshake to %s ", mode == 0 ? "CTSRTS" : "XON-XOFF");

  struct termios own {};
  int outcome = 1;
  if (mode == 0 || mode == 1) {
    // Flow control is applied to a fresh read of the port, not to the cache; when the read fails,
    // `own` stays zeroed and the block below logs zeros.
    if (ctx.iPortIO < 0 || ::tcgetattr(ctx.iPortIO, &own) != 0) {
      outcome = -1;
    } else {
      applyHandshake(own, mode);
      if (::tcsetattr(ctx.iPortIO, TCSANOW, &own) != 0) outcome = -1;
    }
  }
  // Written only when the error log is open.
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
  // Unknown modes set nothing and succeed.
  if (outcome == -1) {
    failWith(ctx, statusFd, "FAILED - COULDN'T SET HANDSHAKE", 157);
    return 0;
  }
  return 1;
}

void setPortIXON(SenderContext& ctx, bool on) {
  traceEntry(ctx, kSetPortIXON);
  PortState& ps = ctx.port;
  // Settings are read only when no valid cache exists; the flags are then changed in the cache and
  // written whole.
  if (!ps.settingsValid && ctx.iPortIO >= 0 && ::tcgetattr(ctx.iPortIO, &ps.PortSettings) == 0)
    ps.settingsValid = true;
  if (on) ps.PortSettings.c_iflag |= IXON | IXOFF;
  else ps.PortSettings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  int r = ctx.iPortIO >= 0 ? ::tcsetattr(ctx.iPortIO, TCSANOW, &ps.PortSettings) : -1;
  writeDebugLogf(ctx, 2, on ? "%s XON/XOFF Handshake ON status %d" : "%s XON/XOFF Handshake OFF status %d",
                 kSetPortIXON, r);
}

int chkMdmWait(SenderContext& ctx) {
  traceEntry(ctx, kChkMdmWait);
  // The buffer holds the byte received, or an empty text when none came.
  ctx.PortIOBuffer[0] = 0;
  ctx.iAlarmFlag = 0;
  unsigned char c = 0;
  if (nextByte(ctx, Clock::now() + std::chrono::seconds(1), c) == ByteResult::Byte) {
    ctx.PortIOBuffer[0] = static_cast<char>(c);
    // XOFF from the modem: the sender waits for XON (or up to 10 s) before going on.
    if (c == kXoff) chkMdmStart(ctx);
    writeDebugLogf(ctx, 3, "%s\t [%c] : [%02x]", kChkMdmWait, c, c);
  }
  return 0;
}

int chkMdmStart(SenderContext& ctx) {
  traceEntry(ctx, kChkMdmStart);
  auto deadline = Clock::now() + std::chrono::seconds(10);
  unsigned char c = 0;
  // Ends on XON, after 10 s, or when the line is gone; the result is 1 in each case.
  while (nextByte(ctx, deadline, c) == ByteResult::Byte) {
    writeDebugLogf(ctx, 3, "%s [%02x]", kChkMdmStart, c);
    if (c == kXon) break;
  }
  return 1;
}

void hangUpModem(SenderContext& ctx) {
  if (ctx.iDebugLevel > 0) std::fputs("\nOrnyx: hanging up the port...", stderr);
  // The escape sequence needs silence before and after it, hence the pauses around "+++".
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
      // No receiving and no ignoring the modem lines, then speed 0, which drops DTR so the modem
      // hangs up.
      ps.PortSettings.c_cflag &= ~static_cast<tcflag_t>(CREAD | CLOCAL);
      ps.PortSettings.c_cflag = withSpeed(ps.PortSettings.c_cflag, B0);
      ::tcsetattr(ctx.iPortIO, TCSANOW, &ps.PortSettings);
    }
    CloseComPort(ctx);
  }
  // The tested descriptor is closed too, so the port is given up whole.
  if (ctx.portFd >= 0) ::close(ctx.portFd);
  ctx.portFd = -1;
  // The lock goes only after every descriptor of the port is closed.
  removeDeviceLockIfOurs(ctx);
  writeDebugLogf(ctx, 5, "%sCOMPLETE", kCleanPort);
}
