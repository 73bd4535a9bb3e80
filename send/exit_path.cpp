#include "exit_path.h"

#include "handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "common/regular_file.h"
#include "common/full_io.h"
#include "debug_log.h"
#include "error_texts.h"
#include "port.h"
#include "sender_context.h"
#include "spool_report.h"

namespace {

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void closeFiles(SenderContext& ctx) {
  closeFd(ctx.statusFd);
  closeFd(ctx.locksFd);
  closeFd(ctx.lockFd);
  closeDebugLog(ctx);
}

void removeJobFiles(SenderContext& ctx) {
  const SenderSettings& s = ctx.settings;
  if (s.removeFiles == 1 || s.removeFiles == 3) removeCallersFile(ctx, s.sendFile);
  if (s.removeFiles == 2 || s.removeFiles == 3) removeCallersFile(ctx, ctx.statusPath);
}

void cleanFiles(SenderContext& ctx, const char* trace, const char* lastlog, bool removeByOption) {
  traceEntry(ctx, trace);
  cleanPort(ctx);
  closeFiles(ctx);
  // The receiving daemon makes this log anew; the hand-over protocol has the
  // sender remove it at its end.
  if (!ctx.locksPath.empty()) ::unlink(ctx.locksPath.c_str());
  if (ctx.iDebugLevel != 0) copyDebugLog(ctx, lastlog);
  if (removeByOption) removeJobFiles(ctx);
  if (ctx.iDebugLevel >= 1 && ctx.iDebugLevel <= 4 && !ctx.logPath.empty()) ::unlink(ctx.logPath.c_str());
}

}  // namespace

void removeCallersFile(const SenderContext& ctx, const std::string& path) {
  if (path.empty()) return;
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  // -R names the caller's own job; root must not delete another user's files for it.
  if (ctx.invoker.uid != 0 && st.st_uid != ctx.invoker.uid) return;
  ::unlink(path.c_str());
}

bool copyDebugLog(const SenderContext& ctx, const std::string& name) {
  if (ctx.logPath.empty() || ctx.home.empty()) return false;
  int in = keepIfRegularFile(::open(ctx.logPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (in < 0) return false;
  const std::string dest = ctx.home + "/send/log/" + name;
  std::string tmp = dest + ".XXXXXX";
  int out = ::mkstemp(&tmp[0]);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = ::fchmod(out, 0644) == 0;
  char buf[8192];
  ssize_t n;
  while (ok && (n = ::read(in, buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    ok = writeFully(out, buf, static_cast<std::size_t>(n));
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  // rename replaces a link planted at the destination instead of following it.
  if (ok && ::rename(tmp.c_str(), dest.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

void cleanFilesNormal(SenderContext& ctx) { cleanFiles(ctx, "\ncleanFilesNormal: ", "lastlog.ok", true); }

void cleanFilesError(SenderContext& ctx) { cleanFiles(ctx, "\ncleanFilesError: ", "lastlog.err", false); }

void ExitAll(SenderContext& ctx) {
  if (ctx.exitPathDone) return;
  ctx.exitPathDone = true;
  // A termination signal now must not start a second exit path.
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGUSR1);
  sigprocmask(SIG_BLOCK, &block, nullptr);

  traceEntry(ctx, "\nExitAll: ");
  if (ctx.pipeFd >= 0) {
    // Never wait on a daemon that keeps the pipe open without reading it.
    int fl = ::fcntl(ctx.pipeFd, F_GETFL);
    if (fl >= 0) ::fcntl(ctx.pipeFd, F_SETFL, fl | O_NONBLOCK);
    // The daemon is told to take the line back only when this run asked for it.
    sendFreeMessage(ctx);
  }
  writeDebugLogf(ctx, 1, "\nSendurant: iFinalError = %d \n", ctx.iFinalError);

  int jobStatus = jobStatusFor(ctx.iFinalError);
  waitForEarlierReports(ctx, 5);
  reportJobStatus(ctx, jobStatus);

  if (ctx.iFinalError != 0) cleanFilesError(ctx);
  else cleanFilesNormal(ctx);
  if (ctx.pipeFd >= 0) ::close(ctx.pipeFd);
  ctx.pipeFd = -1;

  runPostProcess(ctx, jobStatus);
}
