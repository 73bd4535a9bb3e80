// Reading from the port: replies into PortIOBuffer under time-outs, input
// nobody asked for dropped, the wait for the modem's XON.
#include "port.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "debug_log.h"
#include "reply_lines.h"
#include "sender_context.h"
#include "signals.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kGetPortInput = "\ngetPortInput: ";
const char* const kChkMdmWait = "\nchkMdmWait: ";
const char* const kChkMdmStart = "\nchkMdmStart: ";
const char* const kParsePortInput = "\nParsePortInput: ";

// Rounded up: poll(2) takes whole milliseconds, and a wait cut down to them
// ends before its deadline; whoever then asks whether the deadline passed
// (the end of one reply's time) must find that it did.
int msLeft(Clock::time_point deadline) {
  // Example: 1.2 ms left gives 2. The cap of one day keeps the value within int.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000LL * 3600 * 24));
}

enum class ByteResult { Byte, Timeout, LineGone };

// The next byte of the port by `deadline`. A hung-up line (the modem side
// closed, carrier lost) ends the wait at once instead of spinning on it.
ByteResult nextByte(SenderContext& ctx, Clock::time_point deadline, unsigned char& out) {
  PortState& ps = ctx.port;
  // After a reopen, bytes read ahead from the old descriptor are discarded.
  if (ps.readerFd != ctx.iPortIO) {
    ps.readerFd = ctx.iPortIO;
    ps.aheadLen = ps.aheadPos = 0;
  }
  for (;;) {
    if (ps.aheadPos < ps.aheadLen) {
      // Only a read into `ahead` sets aheadLen, to at most its size.
      assert(ps.aheadLen <= static_cast<int>(sizeof ps.ahead));
      out = ps.ahead[ps.aheadPos++];
      return ByteResult::Byte;
    }
    if (ctx.iPortIO < 0) return ByteResult::LineGone;
    // The port is non-blocking with VMIN and VTIME of 0, so an empty line reads 0 or EAGAIN; both
    // fall through to the poll.
    ssize_t n = ::read(ctx.iPortIO, ps.ahead, sizeof ps.ahead);
    if (n > 0) {
      ps.aheadLen = static_cast<int>(n);
      ps.aheadPos = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      handlePendingSignals(ctx);
      continue;
    }
    if (n < 0 && errno != EAGAIN) return ByteResult::LineGone;
    int wait = msLeft(deadline);
    // A deadline already past ends the wait without polling.
    if (wait == 0) return ByteResult::Timeout;
    struct pollfd p {ctx.iPortIO, POLLIN, 0};
    int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) {
      handlePendingSignals(ctx);
      continue;
    }
    if (r < 0) return ByteResult::LineGone;
    // A hang-up with no data pending ends the wait; with data pending, the branch below reads it
    // first.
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
      if (m < 0 && errno == EAGAIN) continue;
      return ByteResult::LineGone;
    }
  }
}

}  // namespace

int getPortInput(SenderContext& ctx, unsigned uTimeOutSecs, int iMaxChars, int iTerminateChar,
                 int iTerminateCount) {
  traceEntry(ctx, kGetPortInput);
  ctx.iAlarmFlag = 0;
  // Only the low byte counts, read as signed: 300 gives 44 and 200 gives -56.
  int terminateCount = static_cast<std::int8_t>(iTerminateCount);
  writeDebugLogf(ctx, 10, "%sBEGIN uTimeOutSecs %d iMaxChars %d iTerminateChar %d iTerminateCount %d", kGetPortInput,
                 static_cast<int>(uTimeOutSecs), iMaxChars, iTerminateChar, terminateCount);
  int terminator = iTerminateChar;
  // With both zero, one newline ends the read. With a count of zero but a terminator given, the
  // terminator is replaced by one zero byte.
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
  // The first byte may take uTimeOutSecs; after each byte the wait becomes kByteGapSecs.
  auto deadline = Clock::now() + std::chrono::seconds(uTimeOutSecs);
  while (count < maxChars && terminators < terminateCount) {
    if (count > 0) writeDebugLogf(ctx, 13, "%s fread LOOP iInputCounter %d", kGetPortInput, count);
    unsigned char c = 0;
    ByteResult r = nextByte(ctx, deadline, c);
    if (r != ByteResult::Byte) break;
    assert(count < kPortIOBufferSize - 1);  // maxChars leaves the last place zero
    ctx.PortIOBuffer[count] = static_cast<char>(c);
    writeDebugLogf(ctx, 10, "%s Received char [%c] %02x", kGetPortInput, c, c);
    if (c == static_cast<unsigned char>(terminator)) ++terminators;
    ++count;
    deadline = Clock::now() + std::chrono::seconds(kByteGapSecs);
  }
  // Returns 0 when enough terminators came, the byte count when stopped by size or time, and -1
  // when nothing arrived.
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
  return Clock::now() + std::chrono::seconds(uTimeOutSecs) + std::chrono::seconds(kReplyTimeLimitSecs);
}

int readReplyOf(SenderContext& ctx, ReplyReading::Scope scope, unsigned uTimeOutSecs, int lineLimit,
                Clock::time_point until) {
  traceEntry(ctx, kReadReply);
  ctx.iAlarmFlag = 0;
  writeDebugLogf(ctx, 10, "%sBEGIN uTimeOutSecs %d lineLimit %d %s", kReadReply, static_cast<int>(uTimeOutSecs),
                 lineLimit, scope == ReplyReading::Scope::OneLine ? "one line" : "whole reply");
  // A negative lineLimit is taken as 0.
  ReplyReading reading(scope, static_cast<std::size_t>(lineLimit < 0 ? 0 : lineLimit), kPortIOBufferSize - 1);
  PortState& ps = ctx.port;
  reading.expectEcho(ps.echo);
  // The first wait is uTimeOutSecs, but never past `until`, the end of the whole reply.
  auto deadline = std::min(until, Clock::now() + std::chrono::seconds(uTimeOutSecs));
  bool overtime = false;
  for (;;) {
    unsigned char c = 0;
    if (nextByte(ctx, deadline, c) != ByteResult::Byte) {
      // overtime is set only when the reply's overall end has passed, not when a byte gap ran out.
      overtime = Clock::now() >= until;
      break;
    }
    writeDebugLogf(ctx, 10, "%s Received char [%c] %02x", kReadReply, c, c);
    if (reading.feed(c)) break;
    // The reading decides whether the next byte is due within the short gap or the full time-out.
    auto wait = reading.nextWait() == ReplyReading::Wait::Gap ? std::chrono::seconds(kByteGapSecs)
                                                               : std::chrono::seconds(uTimeOutSecs);
    deadline = std::min(until, Clock::now() + wait);
  }
  // Echo still expected is kept for the next read; otherwise it is cleared.
  if (!reading.lines().echoPending()) ps.echo.clear();
  if (reading.tooLong() || (overtime && reading.state() == ReplyReading::State::Partial))
    writeDebugLogf(ctx, 5, "%sno end of the reply within %d lines and %d s: cut short", kReadReply,
                   static_cast<int>(kMaxReplyLines), static_cast<int>(uTimeOutSecs + kReplyTimeLimitSecs));
  const std::string& kept = reading.lines().kept();
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);
  assert(kept.size() < static_cast<std::size_t>(kPortIOBufferSize));  // the reading keeps at most its capacity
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
      // A partial reply with nothing kept still returns 1, so callers can tell it from 0 and -1.
      return kept.empty() ? 1 : static_cast<int>(kept.size());
    case ReplyReading::State::Nothing:
      break;
  }
  writeDebugLogf(ctx, 10, "%s Returning -1, no characters received\n", kReadReply);
  return -1;
}

}  // namespace

int readReply(SenderContext& ctx, unsigned uTimeOutSecs, int lineLimit) {
  // The reply's overall end is the time-out plus kReplyTimeLimitSecs.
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
  // Only bytes read ahead for the current descriptor count as dropped.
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
  // The search covers the whole buffer, so text after a received zero byte still matches.
  if (n == 0 || n > static_cast<std::size_t>(kPortIOBufferSize)) return 0;
  return memmem(ctx.PortIOBuffer, kPortIOBufferSize, text, n) != nullptr ? 1 : 0;
}

int await_data(SenderContext& ctx, int fd, int secs) {
  writeDebugLogf(ctx, 5, "\nSendurant: await_data(fd[=%d, secs=%d) ", fd, secs);
  writeDebugLogf(ctx, 15, "\nSELECT() going to do it");
  struct pollfd p {fd, POLLIN, 0};
  // A negative secs polls without waiting.
  int r = ::poll(&p, 1, secs < 0 ? 0 : secs * 1000);
  int err = errno;
  writeDebugLogf(ctx, 5, "\nSendurant: await_data(): Select() returns %d, errno %d", r, r < 0 ? err : 0);
  if (r < 0 && err == EINTR) {
    handlePendingSignals(ctx);
    // A signal-interrupted wait counts as a time-out (0) once the alarm has been seen.
    if (ctx.iAlarmSeen) return 0;
  }
  return r;
}

int chkMdmWait(SenderContext& ctx) {
  traceEntry(ctx, kChkMdmWait);
  ctx.PortIOBuffer[0] = 0;
  ctx.iAlarmFlag = 0;
  unsigned char c = 0;
  // Waits up to one second for one byte and stores it as a one-character text.
  if (nextByte(ctx, Clock::now() + std::chrono::seconds(1), c) == ByteResult::Byte) {
    ctx.PortIOBuffer[0] = static_cast<char>(c);
    // XOFF from the modem makes the sender wait for XON before going on.
    if (c == kXoff) chkMdmStart(ctx);
    writeDebugLogf(ctx, 3, "%s\t [%c] : [%02x]", kChkMdmWait, c, c);
  }
  return 0;
}

int chkMdmStart(SenderContext& ctx) {
  traceEntry(ctx, kChkMdmStart);
  // Bytes other than XON are discarded for up to 10 seconds; the result is 1 whether XON came or
  // not.
  auto deadline = Clock::now() + std::chrono::seconds(10);
  unsigned char c = 0;
  while (nextByte(ctx, deadline, c) == ByteResult::Byte) {
    writeDebugLogf(ctx, 3, "%s [%02x]", kChkMdmStart, c);
    if (c == kXon) break;
  }
  return 1;
}
