#include "handover.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/file_tail.h"
#include "common/full_io.h"
#include "common/numbers.h"
#include "common/text_lines.h"
#include "debug_log.h"
#include "sender_context.h"
#include "signals.h"
#include "status_entries.h"

namespace {

const char* const kPrefix = "\ncheckSystemStatus: ";

bool startsWith(const std::string& text, const char* prefix, std::size_t n) {
  return text.size() >= n && text.compare(0, n, prefix, n) == 0;
}

// Only the newest records matter, and the log lies in a directory anyone
// may write: it is never read whole, whatever its size.
constexpr std::size_t kTailBytes = 16 * 1024;
constexpr std::size_t kRecordMax = 1023;

// The shared status log, opened for reading only as root's own file.
int openStatusLogForReading(const std::string& path) { return openSharedLogFile(path, O_RDONLY); }

// At most `max` bytes from `offset` on; `offset` moves past them.
std::string readFrom(int fd, off_t& offset, std::size_t max) {
  std::string out(max, '\0');
  out.resize(readFullyAt(fd, out.data(), max, offset));
  offset += static_cast<off_t>(out.size());
  return out;
}

// The whole lines among the last kTailBytes of the log; `offset` is left at
// the end of what was read.
std::string readTail(int fd, off_t& offset) {
  std::string text;
  readTailLines(fd, kTailBytes, text, &offset);
  return text;
}

}  // namespace

std::string readSharedLog(const std::string& path) {
  int fd = openStatusLogForReading(path);
  if (fd < 0) return std::string();
  off_t offset = 0;
  std::string text = readTail(fd, offset);
  ::close(fd);
  return text;
}

bool sharedLogEndsWithOwnClaim(const std::string& text, pid_t pid) {
  return pid > 0 && recordPid(lastRecord(text)) == pid;
}

LineRecord classifyLineRecord(const std::string& record) {
  if (startsWith(record, "STATUS: RECEIVING INCOMING FAX", 30)) return LineRecord::Receiving;
  if (startsWith(record, "STATUS: SENDING OUTGOING FAX", 28)) return LineRecord::OtherSender;
  if (startsWith(record, "STATUS: WAITING FOR INCOMING CALL", 33)) return LineRecord::Idle;
  return LineRecord::Unknown;
}

bool isGrabAnswer(const std::string& record) {
  return startsWith(record, "STATUS: RECEIVER EXITING", 22) || startsWith(record, "STATUS: WAITING FOR OUTGOING FAX", 32);
}

pid_t recordPid(const std::string& record) {
  std::size_t tab = record.find('\t');
  if (tab == std::string::npos) return 0;
  std::size_t colon = record.find(':', tab);
  if (colon == std::string::npos) return 0;
  // "%11d" pads the number with blanks on the left.
  const char* p = record.c_str() + colon + 1;
  while (*p == ' ') ++p;
  LeadingNumber n = readLeadingNumber(p);
  if (!n.digits || n.value < 0 || n.value > 0x7fffffffL) return 0;
  return static_cast<pid_t>(n.value);
}

std::string lastRecord(const std::string& text) {
  std::string t = text;
  if (!t.empty() && t.back() == '\n') t.pop_back();
  std::size_t nl = t.rfind('\n');
  std::string last = nl == std::string::npos ? t : t.substr(nl + 1);
  if (last.size() > kRecordMax) last.resize(kRecordMax);
  return last;
}

bool writePipeMessage(SenderContext& ctx, const char* message) {
  // A daemon that stops reading leaves the pipe full: the write then waits
  // only until a termination signal comes.
  return ctx.pipeFd >= 0 && writeRecord(ctx, ctx.pipeFd, message, std::strlen(message));
}

void sendFreeMessage(SenderContext& ctx) {
  if (!ctx.grabSent || ctx.pipeFd < 0) return;
  if (writePipeMessage(ctx, kFreeMsg)) writeDebugLog(ctx, "\nSUCCESS! FREE_MSG sent to Ornyx....", 1);
  else writeDebugLog(ctx, "\nFAILED! FREE_MSG not sent to Ornyx....", 1);
}

int checkSystemStatus(SenderContext& ctx) {
  traceEntry(ctx, kPrefix);
  ctx.iFinalError = 0;
  const HandoverParams& params = ctx.handover;
  std::string lockPath = deviceLockPath(params.lockDir, ctx.settings.deviceName);

  LockState lock = examineDeviceLock(lockPath);
  if (lock.look == LockLook::Free) {
    writeDebugLogf(ctx, 5, "%sNO DEVICE LOCK FILE, must be OK, create %s", kPrefix, lockPath.c_str());
    LockCreate made = createDeviceLock(lockPath, ctx.pid);
    if (made == LockCreate::Failed) {
      ctx.iFinalError = 160;
      return 0;
    }
    if (made == LockCreate::Created) {
      writeDebugLogf(ctx, 5, "%sCREATED LOCK FILE && INITIAL STATUS ENTRY", kPrefix);
      ctx.grabSent = true;
      if (writePipeMessage(ctx, kGrabMsg)) writeDebugLog(ctx, "\nSUCCESS! GRAB_MSG sent to Ornyx....", 9);
      else writeDebugLog(ctx, "\nFAILED! GRAB_MSG not sent to Ornyx....", 1);
      sleepChecked(ctx, 1);
      return 1;
    }
    // Another process created the lock between our look and our create:
    // the line is held, as if we had found its lock.
  }

  // Anyone can make a lock in the lock directory: only one of root's, or of
  // a user who may use the port, is the daemon's. Any other still holds the
  // line (a live process's lock is never removed), but its holder's word on
  // the line's state is not taken.
  if (lock.look == LockLook::Held && !lockCountsAsDaemons(lock.owner, ctx.settings.portPath)) {
    writeDebugLogf(ctx, 8, "%s Device lock of uid %d, who may not use the port", kPrefix, static_cast<int>(lock.owner));
    ctx.iFinalError = 161;
    return 0;
  }
  int logFd = openStatusLogForReading(ctx.locksPath);
  if (logFd < 0) {
    writeDebugLogf(ctx, 8, "%s Cannot open Lock status path", kPrefix);
    ctx.iFinalError = 161;
    return 0;
  }
  // The claim of the line that follows a grab goes to the log as it is now;
  // the daemon may have made a new one since an earlier attempt.
  if (ctx.locksFd >= 0) {
    ::close(ctx.locksFd);
    ctx.locksFd = -1;
  }
  openSharedStatusLog(ctx);

  off_t offset = 0;
  std::string text = readTail(logFd, offset);
  if (debugEnabled(ctx, 8)) {
    forEachLine(text, LineFeed::kKept, [&](std::string_view line) {
      writeDebugLogf(ctx, 8, "%sGET LAST RECORD: READ FROM LOCK:\n\n\t %s", kPrefix, std::string(line).c_str());
      return true;
    });
  }
  std::string record = lastRecord(text);
  pid_t holder = recordPid(record);
  writeDebugLogf(ctx, 8, "%sRECEIVING PROCESS PROCID: %d", kPrefix, static_cast<int>(holder));

  LineRecord state = classifyLineRecord(record);
  if (state == LineRecord::Receiving || state == LineRecord::OtherSender) {
    formatStatusText(ctx, state == LineRecord::Receiving ? kFormatDeferredReceiving : kFormatDeferredSending,
                     static_cast<int>(ctx.settings.deferMinutes), static_cast<int>(holder));
    makeStatusEntry(ctx, kEntryTimeOfDay);
    ::close(logFd);
    ctx.iFinalError = state == LineRecord::Receiving ? 162 : 163;
    return 0;
  }
  if (state != LineRecord::Idle) {
    ::close(logFd);
    return 0;
  }

  ctx.grabSent = true;
  if (writePipeMessage(ctx, kGrabMsg)) writeDebugLog(ctx, "\nSUCCESS! Sent GRAB_CMD to ornyx!", 8);
  else writeDebugLog(ctx, "\nFAILED! Can't sene GRAB_CMD to Ornyx!", 1);

  // Wait for the daemon's answer: new lines appended behind what was read.
  // A record is judged only once its line feed is there.
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::seconds(params.answerWaitSecs);
  // A last line still without its line feed is joined with what follows.
  std::size_t lastNl = text.rfind('\n');
  std::string partial = lastNl == std::string::npos ? text : text.substr(lastNl + 1);
  bool logged = false;
  bool answered = false;
  bool timedOut = false;
  for (;;) {
    // One bounded piece at a time; a line longer than a record keeps only
    // its beginning, which is all that is compared.
    std::string more = readFrom(logFd, offset, kTailBytes);
    partial += more;
    std::size_t nl;
    while ((nl = partial.find('\n')) != std::string::npos) {
      record = partial.substr(0, std::min(nl, kRecordMax));
      partial.erase(0, nl + 1);
      if (!logged) {
        writeDebugLogf(ctx, 8, "%sREAD FROM LOCK: %s", kPrefix, record.c_str());
        logged = true;
      }
      if (isGrabAnswer(record)) answered = true;
    }
    if (partial.size() > kRecordMax) partial.resize(kRecordMax);
    if (Clock::now() >= deadline) timedOut = true;
    if (answered || timedOut) break;
    if (more.empty()) ::poll(nullptr, 0, params.pollMs);
    handlePendingSignals(ctx);
  }
  ::close(logFd);
  // As with the alarm it replaces: a time-out wins over an answer that came
  // at the same moment.
  if (timedOut) {
    writeDebugLogf(ctx, 8, "%sno response from receiving in time", kPrefix);
    ctx.iFinalError = 164;
    return 0;
  }
  if (!rewriteDeviceLock(lockPath, ctx.pid)) {
    writeDebugLogf(ctx, 8, "%s Cannot GRAB LOCK DEVICE", kPrefix);
    ctx.iFinalError = 176;
    return 0;
  }
  writeDebugLogf(ctx, 8, "%sGRABBED DEVICE & LOCK FILE", kPrefix);
  return 1;
}
