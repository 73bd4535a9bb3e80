#include "debug_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/full_io.h"
#include "sender_context.h"

std::string formatStringV(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  if (static_cast<std::size_t>(n) < sizeof small) return std::string(small, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(&out[0], out.size(), format, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = formatStringV(format, args);
  va_end(args);
  return s;
}

bool debugEnabled(const SenderContext& ctx, int level) {
  return ctx.fileErrorLog >= 0 && level <= ctx.iDebugLevel;
}

void writeDebugLog(SenderContext& ctx, const char* message, int level) {
  if (!debugEnabled(ctx, level) || message == nullptr) return;
  // A failed write is not noticed, as with any log write (here and below).
  writeFully(ctx.fileErrorLog, message, std::strlen(message));
}

void writeDebugLogv(SenderContext& ctx, int level, const char* format, va_list args) {
  if (!debugEnabled(ctx, level)) return;
  std::string s = formatStringV(format, args);
  // Written up to the first NUL, as "%s" of a buffer with a stray zero would.
  writeFully(ctx.fileErrorLog, s.c_str(), std::strlen(s.c_str()));
}

void writeDebugLogf(SenderContext& ctx, int level, const char* format, ...) {
  if (!debugEnabled(ctx, level)) return;
  va_list args;
  va_start(args, format);
  writeDebugLogv(ctx, level, format, args);
  va_end(args);
}

void traceEntry(SenderContext& ctx, const char* prefix) {
  writeDebugLogf(ctx, 1, "%sBEGIN", prefix);
}

void writeEarlyDebugf(const SenderContext& ctx, const char* format, ...) {
  if (ctx.iDebugLevel <= 12) return;
  va_list args;
  va_start(args, format);
  std::string s = formatStringV(format, args);
  va_end(args);
  std::fputs(s.c_str(), stderr);
  std::fflush(stderr);
}

bool openDebugLog(SenderContext& ctx, bool jobIsTheInvokers) {
  if (ctx.logPath.empty()) {
    errno = ENOENT;
    return false;
  }
  // The log of an earlier run of the caller's job (the caller's once handed
  // over, root's when that run ended without its exit path) is removed; the
  // log is then made anew, exclusively, so that it is root's own file that
  // nobody else can grow or swap during the run. Anything else at the path
  // (a link, a FIFO, another user's file, the log of a job that is not the
  // caller's) is left alone, and the log cannot be made. Root's runs may
  // replace any job's log.
  struct stat old;
  if (::lstat(ctx.logPath.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      (old.st_uid == ctx.invoker.uid || ctx.invoker.uid == 0 || (old.st_uid == 0 && jobIsTheInvokers)))
    ::unlink(ctx.logPath.c_str());
  int fd = ::open(ctx.logPath.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (::fchmod(fd, 0644) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    return false;
  }
  ctx.fileErrorLog = fd;
  return true;
}

void closeDebugLog(SenderContext& ctx) {
  if (ctx.fileErrorLog >= 0) ::close(ctx.fileErrorLog);
  ctx.fileErrorLog = -1;
}
