#include "exit_path.h"

#include "handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "common/full_io.h"
#include "common/regular_file.h"
#include "debug_log.h"
#include "error_texts.h"
#include "port.h"
#include "sender_context.h"
#include "signals.h"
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
  // The log is copied from the descriptor this run created it on, and
  // removed only while its name still stands for that file.
  struct stat log {};
  bool haveLog = ctx.fileErrorLog >= 0 && ::fstat(ctx.fileErrorLog, &log) == 0;
  if (ctx.iDebugLevel != 0) copyDebugLog(ctx, lastlog);
  struct stat now {};
  bool logAtItsName = haveLog && ::lstat(ctx.logPath.c_str(), &now) == 0 && sameFile(now, log);
  bool logStays = !(ctx.iDebugLevel >= 1 && ctx.iDebugLevel <= 4) && !ctx.keepNoJobLog;
  // Root's log kept nobody from growing it during the run; once copied it
  // is handed to the caller, whose job it logged, so that the caller's
  // removal of the job (the spooler's -del and -purge) takes it too.
  if (logAtItsName && logStays) handDebugLogToCaller(ctx);
  closeDebugLog(ctx);
  if (removeByOption) removeJobFiles(ctx);
  if (logAtItsName && !logStays) ::unlink(ctx.logPath.c_str());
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

bool handDebugLogToCaller(const SenderContext& ctx) {
  if (ctx.fileErrorLog < 0 || ctx.invoker.uid == 0) return false;
  struct stat st {};
  // Only this run's own log: a lone regular file of root's.
  if (::fstat(ctx.fileErrorLog, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || st.st_nlink != 1) return false;
  return ::fchown(ctx.fileErrorLog, ctx.invoker.uid, ctx.invoker.gid) == 0;
}

bool copyDebugLog(const SenderContext& ctx, const std::string& name) {
  if (ctx.fileErrorLog < 0 || ctx.home.empty()) return false;
  // Only what the log held when the copy began: the copy ends even if the
  // file grows meanwhile.
  struct stat st {};
  if (::fstat(ctx.fileErrorLog, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string dest = ctx.home + "/send/log/" + name;
  std::string tmp = dest + ".XXXXXX";
  int out = ::mkstemp(&tmp[0]);
  if (out < 0) return false;
  bool ok = ::fchmod(out, 0644) == 0;
  char buf[8192];
  off_t at = 0;
  while (ok && at < st.st_size) {
    std::size_t want = static_cast<std::size_t>(std::min<off_t>(st.st_size - at, sizeof buf));
    std::size_t n = readFullyAt(ctx.fileErrorLog, buf, want, at);
    if (n == 0) break;  // the file shrank: what there was is copied
    // A write past the caller's file size limit fails (EFBIG): no copy then.
    ok = writeFully(out, buf, n);
    at += static_cast<off_t>(n);
  }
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
  // A termination signal now must not start a second exit path; one that
  // landed just before it still ends the run as killed.
  blockTerminationSignals();
  takeTerminationSignal(ctx);

  traceEntry(ctx, "\nExitAll: ");
  // The receiving daemon makes the shared status log anew when it takes the
  // line back, which it may do as soon as it reads FREE: the sender's log is
  // removed before that, and only while this run's claim is its last record.
  // Removed after FREE, it could be the daemon's new log, and every later
  // send would then find the line locked with no log (161).
  if (!ctx.locksPath.empty() && sharedLogEndsWithOwnClaim(readSharedLog(ctx.locksPath), ctx.pid))
    ::unlink(ctx.locksPath.c_str());
  if (ctx.pipeFd >= 0) {
    // Never wait on a daemon that keeps the pipe open without reading it.
    int fl = ::fcntl(ctx.pipeFd, F_GETFL);
    if (fl >= 0) ::fcntl(ctx.pipeFd, F_SETFL, fl | O_NONBLOCK);
    // The daemon is told to take the line back only when this run asked for it.
    sendFreeMessage(ctx);
  }
  writeDebugLogf(ctx, 1, "\nSendurant: iFinalError = %d \n", ctx.iFinalError);

  int jobStatus = jobStatusFor(ctx.iFinalError);
  waitForEarlierReports(ctx, kEarlierReportsWaitSecs);
  reportJobStatus(ctx, jobStatus);

  if (ctx.iFinalError != 0) cleanFilesError(ctx);
  else cleanFilesNormal(ctx);
  if (ctx.pipeFd >= 0) ::close(ctx.pipeFd);
  ctx.pipeFd = -1;

  runPostProcess(ctx, jobStatus);
}
