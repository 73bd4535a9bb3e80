#include "status_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/job_name.h"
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
  for (char& c : clean)
    if (isControlByte(static_cast<unsigned char>(c)) && c != '\t') c = ' ';
  return std::string(kStatusLinePrefix) + clean + " " + entryWord(type) + " " + entryTime(type, now, start) + "\n";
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

bool writeRecord(const SenderContext& ctx, int fd, const char* data, std::size_t size) {
  // A write that cannot complete (a full FIFO, a file at the caller's size
  // limit) must not keep the run from its end.
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR && ctx.iPendingSignal == 0);
  return n == static_cast<ssize_t>(size);
}

void makeStatusEntry(SenderContext& ctx, int type, int fd) {
  if (fd < 0) return;
  std::string line = formatStatusEntry(ctx.sStatusText, type, std::time(nullptr), ctx.startTime);
  writeRecord(ctx, fd, line.data(), line.size());
}

void makeStatusEntry(SenderContext& ctx, int type) { makeStatusEntry(ctx, type, ctx.statusFd); }

int openSharedLogFile(const std::string& path, int flags) {
  // Non-blocking, so that a FIFO at the path cannot hang the open. Only
  // root's own file is used: root appends its claim to it and copies its
  // records into the job's log, so a second name of any other root file
  // (a hard link) must not pass, nor a file of records anyone else wrote.
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || st.st_nlink != 1) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

bool openSharedStatusLog(SenderContext& ctx) {
  if (ctx.locksFd >= 0) return true;
  if (ctx.locksPath.empty()) return false;
  // The receiving daemon owns this file: it is never created here.
  ctx.locksFd = openSharedLogFile(ctx.locksPath, O_RDWR | O_APPEND);
  return ctx.locksFd >= 0;
}

void makeLockEntry(SenderContext& ctx, int kind) {
  traceEntry(ctx, "\nmakeLockEntry: ");
  if (!openSharedStatusLog(ctx)) return;
  int type = kind != 0 ? kEntryTimeOfDay : kEntryDuration;
  makeStatusEntry(ctx, type, ctx.locksFd);
}
