#include "dispatch.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstring>

#include "common/text_lines.h"
#include "common/job_status.h"
#include "spool_commands.h"
#include "spool_messages.h"
#include "transitions.h"

int modemBusyResult(const std::string& content) {
  int result = 0;
  forEachLine(content, LineFeed::kKept, [&](std::string_view line) {
    if (line.substr(0, 17) == "STATUS: RECEIVING") result = 50;
    else if (line.substr(0, 15) == "STATUS: SENDING") result = 51;
    return result == 0;
  });
  return result;
}

namespace {

/// The modem status file says something only when it is root's plain file
/// that nobody else may write: in <home>/tmp every user can make one. Only
/// its first kModemStatusHead bytes are read.
constexpr std::size_t kModemStatusHead = 65536;
std::string readModemStatus(const std::string& path) {
  std::string content;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return content;  // no file: the modem is free
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && st.st_nlink == 1 &&
      (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && !readHead(fd, kModemStatusHead, content))
    content.clear();
  ::close(fd);
  return content;
}

enum class SenderState { None, Running, Sent };

/// When the job's current run was dispatched, if its line tells: in status
/// 13 `changed` is the dispatch's own time. In status 6 it is the time of
/// the sender's own report, which may reach the queue after the sender's
/// last entries, or of a dispatch that left the 6 in place: no bound.
long dispatchTimeOf(const tSpoolEntry& e) { return e.status == JS_DISPATCHED ? e.changed : 0; }

/// For a job in status 6 or 13: does its sender still run, or did its last
/// run send the fax although its report never reached the queue?
SenderState senderState(SpoolContext& ctx, const tSpoolEntry& e) {
  if (e.status != JS_SENDING && e.status != JS_DISPATCHED) return SenderState::None;
  // Only the job's own status file speaks for it: a second name of another
  // job's file would hold this one back, or mark it sent.
  auto sf = readStatusFile(ctx.paths.statusDir, e.job);
  if (!sf || !isJobsOwnStatusFile(*sf, static_cast<uid_t>(e.uid))) return SenderState::None;
  const SenderRun run{static_cast<uid_t>(e.uid), dispatchTimeOf(e)};
  auto pid = lastProcId(sf->content);
  if (pid && ctx.inspector->isLiveSender(static_cast<pid_t>(*pid), sf->st, run))
    return SenderState::Running;
  // A report of an earlier run (a job sent before and sent again) says
  // nothing about the run this dispatch started.
  if (!writtenSinceDispatch(sf->st, run.dispatchedAt)) return SenderState::None;
  return statusReportsSent(sf->content) ? SenderState::Sent : SenderState::None;
}

enum class CommandRead { Ok, Missing, Empty };

CommandRead readCommandLine(const SpoolContext& ctx, const std::string& job, std::string& line) {
  int fd = ::openat(ctx.spool.fd(), job.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return CommandRead::Missing;
  struct stat st {};
  std::string content;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readAll(fd, content);
  ::close(fd);
  if (!ok) return CommandRead::Missing;
  std::size_t lf = content.find('\n');
  line = content.substr(0, lf);  // the first line, without its line feed
  return line.empty() ? CommandRead::Empty : CommandRead::Ok;
}

/// The owner's groups as a login gives them: the primary group and every
/// group that lists the user.
std::vector<gid_t> ownersGroups(const struct passwd& pw) {
  int n = 32;
  std::vector<gid_t> groups;
  for (int tries = 0; tries < 8; ++tries) {
    groups.resize(static_cast<std::size_t>(n));
    int want = n;
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &want) >= 0) {
      groups.resize(static_cast<std::size_t>(want));
      return groups;
    }
    n = want > n ? want : n * 2;
  }
  return {pw.pw_gid};
}

/// The entry of a chosen candidate's line: it parsed when the candidate was
/// chosen, and a candidate's line is not rewritten before it is started.
tSpoolEntry candidateEntry(const QueueLines& lines, const Candidate& c) {
  assert(c.lineIndex < lines.size());
  auto e = parseSpoolEntry(lines[c.lineIndex]);
  assert(e);
  return *e;
}

}  // namespace

int spoolCheck(SpoolContext& ctx, int argc, char** argv, bool sendMode) {
  int busy = modemBusyResult(readModemStatus(ctx.paths.modemStatus));
  if (busy != 0) return busy;
  return spoolDispatch(ctx, argc, argv, sendMode);
}

int spoolDispatch(SpoolContext& ctx, int /*argc*/, char** argv, bool sendMode) {
  const std::string target = argv[2];
  const bool all = target == "all";
  QueueLines lines;
  if (ctx.spool.readQueue(lines) != SpoolDir::ReadResult::Ok || lines.empty()) return 0;

  const long now = ctx.clock->now();
  // A job runs only in its owner's context or root's, so a user's run starts
  // only the user's own jobs. A named job of another user is refused; a
  // user's `check all` and `send all` still weigh every job, so that they
  // start nothing while another user's job is next.
  const bool ownOnly = !ctx.callerIsRoot();
  std::vector<Candidate> candidates;
  struct Recovered {
    std::string job;
    int before, trycount;
  };
  std::vector<Recovered> recovered;  // lost reports recorded, told once written
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto e = parseSpoolEntry(lines[i]);
    if (!e || !isCandidate(*e)) continue;
    if (!all && e->job != target) continue;
    if (ownOnly && !ctx.mayChange(e->uid)) {
      if (!all) {
        std::fprintf(ctx.err, msg::kNotOwner, e->job.c_str());
        return 13;
      }
    }
    if (!sendMode && !isDue(*e, now, ctx.config.retryWaitSecs)) {
      if (!all) return 57;
      continue;
    }
    SenderState sender = senderState(ctx, *e);
    if (sender == SenderState::Running) continue;
    if (sender == SenderState::Sent) {
      // The sender's final report was lost; starting the job again would
      // send the fax a second time. The report is recorded instead.
      tSpoolEntry sent = *e;
      int before = applyStat(sent, JS_SENT, now);
      recovered.push_back({e->job, before, sent.trycount});
      lines[i] = formatSpoolEntry(sent);
      if (!all) break;
      continue;
    }
    candidates.push_back({i, e->priority, e->trycount, e->job, e->uid});
  }
  if (!recovered.empty()) {
    if (!ctx.spool.replaceQueue(lines)) {
      std::fputs(msg::kCantOpenQueueFile, ctx.err);
      return 1;
    }
    // Told only once it is so.
    for (const Recovered& r : recovered) {
      std::fprintf(ctx.err, msg::kSentReportRecovered, r.job.c_str());
      std::fprintf(ctx.err, msg::kBefore, r.before, r.trycount);
    }
  }
  sortCandidates(candidates);

  int result = 55;  // no job is due
  for (const Candidate& c : candidates) {
    std::string line;
    CommandRead r = readCommandLine(ctx, c.job, line);
    if (r == CommandRead::Missing) {
      std::fprintf(ctx.err, msg::kCantOpenJobFile, ctx.paths.commandFile(c.job).c_str());
      tSpoolEntry e = candidateEntry(lines, c);
      int before = applyStat(e, JS_NO_JOB_FILE, now);
      lines[c.lineIndex] = formatSpoolEntry(e);
      if (ctx.spool.replaceQueue(lines)) std::fprintf(ctx.err, msg::kBefore, before, e.trycount);
      else std::fputs(msg::kCantOpenQueueFile, ctx.err);
      return 53;
    }
    if (r == CommandRead::Empty) {
      // Left as it is; the next candidate gets its turn in this run.
      std::fprintf(ctx.err, msg::kJobFileEmpty, ctx.paths.commandFile(c.job).c_str());
      result = 54;
      continue;
    }
    // The owner is the uid of the chosen line; a uid that names no user is
    // never started (there is nobody to run it as).
    struct passwd pw {}, *found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(static_cast<uid_t>(c.uid), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) {
      std::fprintf(ctx.err, msg::kNoJobOwner, c.uid, c.job.c_str());
      if (result == 55) result = 56;
      continue;
    }
    if (!ctx.mayChange(c.uid)) {
      // The best job to start is another user's: left for root's or its
      // owner's check, so that no user's check puts its own job before it.
      std::fprintf(ctx.err, msg::kLeftForOwner, c.job.c_str());
      return 55;
    }
    // The try and the mark are on disk before the job starts: a crash in
    // between must not leave a started job looking undispatched.
    const std::string unmarked = lines[c.lineIndex];
    tSpoolEntry e = candidateEntry(lines, c);
    int before = applyDispatchMark(e, now);
    lines[c.lineIndex] = formatSpoolEntry(e);
    if (!ctx.spool.replaceQueue(lines)) {
      std::fputs(msg::kCantOpenQueueFile, ctx.err);
      return 1;
    }
    std::fprintf(ctx.err, msg::kBefore, before, e.trycount);
    JobStart js{line, pw.pw_uid, pw.pw_gid, ownersGroups(pw), pw.pw_name, pw.pw_dir, ctx.paths.home, {}, ctx.defaults};
    // The caller's locale and time zone only for the caller's own job.
    if (static_cast<long>(c.uid) == static_cast<long>(ctx.callerUid)) js.passEnv = ctx.callerEnv;
    std::string why;
    if (!ctx.launcher->start(js, why)) {
      // Nothing ran: the try is not counted and the line is as it was.
      std::fprintf(ctx.err, msg::kCantStartJob, c.job.c_str(), why.c_str());
      lines[c.lineIndex] = unmarked;
      if (!ctx.spool.replaceQueue(lines)) std::fputs(msg::kCantOpenQueueFile, ctx.err);
      return kJobNotStarted;
    }
    if (!why.empty()) std::fputs(why.c_str(), ctx.err);
    ctx.clock->sleepMs(ctx.dispatchPauseMs);
    return 0;
  }
  if (result == 55 && !all) tellNeverStarted(ctx, lines, target);
  return result;
}
