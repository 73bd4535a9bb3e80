#include "status_entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "debug_log.h"
#include "sender_context.h"

std::string entryWord(int type) {
  switch (type) {
    case kEntryDuration: return "DURATION";
    case kEntryTimeOfDay: return "@";
    default: return "";
  }
}

std::string entryTime(int type, std::time_t now, std::time_t start) {
  struct tm tmv;
  if (type == kEntryDuration) {
    std::time_t elapsed = now - start;
    if (elapsed < 0) elapsed = 0;
    // The elapsed seconds read as a UTC time of day, so it wraps at 24 h.
    if (gmtime_r(&elapsed, &tmv) == nullptr) return "";
  } else if (type == kEntryTimeOfDay) {
    if (localtime_r(&now, &tmv) == nullptr) return "";
  } else {
    return "";
  }
  char buf[16];
  std::size_t n = std::strftime(buf, sizeof buf, "%T", &tmv);
  return std::string(buf, n);
}

std::string formatStatusEntry(const char* text, int type, std::time_t now, std::time_t start) {
  std::string clean(text == nullptr ? "" : text);
  for (char& c : clean) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t') c = ' ';
    if (u == 0x7f) c = ' ';
  }
  return "STATUS: " + clean + " " + entryWord(type) + " " + entryTime(type, now, start) + "\n";
}

void setStatusText(SenderContext& ctx, const char* text) {
  std::snprintf(ctx.sStatusText, sizeof ctx.sStatusText, "%s", text);
}

void formatStatusText(SenderContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(ctx.sStatusText, sizeof ctx.sStatusText, format, args);
  va_end(args);
}

static void writeRecord(int fd, const std::string& line) {
  // One write per record; an interrupted write is retried whole only when
  // nothing of it went out.
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
}

void makeStatusEntry(SenderContext& ctx, int type, int fd) {
  if (fd < 0) return;
  writeRecord(fd, formatStatusEntry(ctx.sStatusText, type, std::time(nullptr), ctx.startTime));
}

void makeStatusEntry(SenderContext& ctx, int type) { makeStatusEntry(ctx, type, ctx.statusFd); }

bool openSharedStatusLog(SenderContext& ctx) {
  if (ctx.locksFd >= 0) return true;
  if (ctx.locksPath.empty()) return false;
  // The receiving daemon owns this file: it is never created here.
  ctx.locksFd = ::open(ctx.locksPath.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  return ctx.locksFd >= 0;
}

void makeLockEntry(SenderContext& ctx, int kind) {
  traceEntry(ctx, "\nmakeLockEntry: ");
  if (!openSharedStatusLog(ctx)) return;
  int type = kind != 0 ? kEntryTimeOfDay : kEntryDuration;
  writeRecord(ctx.locksFd, formatStatusEntry(ctx.sStatusText, type, std::time(nullptr), ctx.startTime));
}
