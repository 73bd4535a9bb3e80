#include "spool_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <set>

#include "common/numbers.h"
#include "job_name.h"
#include "common/job_status.h"
#include "spool_messages.h"
#include "spooler.h"
#include "transitions.h"

std::optional<FoundLine> findJobLine(const QueueLines& lines, const std::string& job) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto e = parseSpoolEntry(lines[i]);
    if (e && e->job == job) return FoundLine{i, *e};
  }
  return std::nullopt;
}

namespace {

void unlinkIn(const std::string& dir, const std::string& job, std::optional<uid_t> owner) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return;
  struct stat st {};
  if (::fstatat(dfd, job.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
      (!owner || st.st_uid == *owner))
    ::unlinkat(dfd, job.c_str(), 0);
  ::close(dfd);
}

/// The owner of <home>/send/data/<job>, not following a link; none when it
/// does not exist.
std::optional<uid_t> dataFileOwner(const SpoolContext& ctx, const std::string& job) {
  int dfd = ::open(ctx.paths.dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) return std::nullopt;
  struct stat st {};
  bool there = ::fstatat(dfd, job.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  ::close(dfd);
  if (!there) return std::nullopt;
  return st.st_uid;
}

/// Why a file of the spool directory could not be written.
struct WriteFailure {
  std::string path;
  int err = 0;
};

void tellFailure(const SpoolContext& ctx, const WriteFailure& f) {
  std::fprintf(ctx.err, msg::kCantWrite, f.path.c_str(), std::strerror(f.err));
}

/// Puts the new queue in place. Where no copy fits, `freeRoom` first removes
/// the files of the jobs that leave the queue and the copy is written once
/// more; their lines then name files that are gone, which the dispatcher
/// marks 14. `freed` tells whether that happened.
template <class FreeRoom>
bool replaceQueueMakingRoom(SpoolContext& ctx, const QueueLines& kept, FreeRoom freeRoom, bool& freed) {
  freed = false;
  if (ctx.spool.replaceQueue(kept)) return true;
  if (!isLackOfRoom(errno)) return false;
  freeRoom();
  freed = true;
  return ctx.spool.replaceQueue(kept);
}

/// Rewrites the queue with one line changed: a new copy put in place, or,
/// where no copy fits, the line itself when it keeps its length.
bool rewriteLine(SpoolContext& ctx, QueueLines& lines, const FoundLine& found, WriteFailure& failure) {
  assert(found.index < lines.size());  // found by findJobLine in these lines
  std::string newLine = formatSpoolEntry(found.entry);
  std::string oldLine = lines[found.index];
  lines[found.index] = newLine;
  if (ctx.spool.replaceQueue(lines)) return true;
  failure = {ctx.paths.nqueue, errno};
  lines[found.index] = oldLine;
  if (!isLackOfRoom(failure.err) || oldLine.size() != newLine.size()) return false;
  if (ctx.spool.rewriteLineInPlace(lines, found.index, newLine)) return true;
  failure = {ctx.paths.queue, errno};
  return false;
}

enum class Lookup { Found, NoQueue, NoJob, NotOwner };

/// The lookup shared by stat and tries: the first line of the job, if the
/// caller may change it.
Lookup lookupForChange(SpoolContext& ctx, const char* job, QueueLines& lines, FoundLine& found) {
  if (ctx.spool.readQueue(lines) != SpoolDir::ReadResult::Ok) {
    std::fputs(msg::kCantOpenQueueFile, ctx.err);
    return Lookup::NoQueue;
  }
  auto f = isValidJobName(job) ? findJobLine(lines, job) : std::nullopt;
  if (!f) {
    std::fprintf(ctx.err, msg::kCantFindJob, job);
    return Lookup::NoJob;
  }
  if (!ctx.mayChange(f->entry.uid)) {
    std::fprintf(ctx.err, msg::kNotOwner, job);
    return Lookup::NotOwner;
  }
  found = *f;
  return Lookup::Found;
}

int lookupResult(Lookup l) { return l == Lookup::NotOwner ? 13 : 1; }

}  // namespace

void tellNeverStarted(const SpoolContext& ctx, const QueueLines& lines, const std::string& job) {
  auto f = findJobLine(lines, job);
  if (f && f->entry.maxtries <= 0)
    std::fprintf(ctx.err, msg::kNeverStarted, job.c_str(), ctx.paths.config.c_str());
}

void removeJobFiles(const SpoolContext& ctx, const std::string& job, bool withCommand, bool commandOnly,
                    std::optional<uid_t> owner) {
  if (!isSpoolJobName(job)) return;
  if (withCommand) ::unlinkat(ctx.spool.fd(), job.c_str(), 0);  // root's own file in root's directory
  if (commandOnly) return;
  unlinkIn(ctx.paths.dataDir, job, owner);
  unlinkIn(ctx.paths.logDir, job, owner);
  unlinkIn(ctx.paths.statusDir, job, owner);
}

int spoolAdd(SpoolContext& ctx, int /*argc*/, char** argv) {
  const std::string job = argv[6];
  const std::string commandPath = ctx.paths.commandFile(job);
  if (!isNewJobName(job) || ctx.callerUid > 0x7fffffffU) {
    std::fprintf(ctx.err, msg::kCantCreate, commandPath.c_str());
    return 1;
  }
  // A number that does not fit would be read as 0, the first place.
  auto priority = leadingNumber(argv[3]);
  if (!priority) return spoolUsage(ctx.err);
  if (ctx.debug && std::getenv("LOGNAME") == nullptr && std::getenv("USER") == nullptr)
    std::fputs(msg::kNoLogname, ctx.err);

  QueueLines lines;
  auto read = ctx.spool.readQueue(lines);
  // A queue missing beside a new copy is what an interrupted replace of the
  // old kind leaves: starting an empty queue would lose every job.
  if (read == SpoolDir::ReadResult::Error ||
      (read == SpoolDir::ReadResult::Absent && ctx.spool.exists(kNewQueueName))) {
    std::fputs(msg::kCantOpenSpoolFile, ctx.err);
    return 5;
  }
  // The job is named by its data file: another user's data file of this
  // name makes it that user's job, not the caller's to take.
  if (!ctx.callerIsRoot()) {
    auto dataOwner = dataFileOwner(ctx, job);
    if (dataOwner && *dataOwner != ctx.callerUid) {
      std::fprintf(ctx.err, msg::kCantCreate, commandPath.c_str());
      return 1;
    }
  }
  // Another user's live job of this name keeps its command file: the
  // dispatcher runs that file as the job's owner.
  for (const auto& line : lines) {
    auto e = parseSpoolEntry(line);
    if (e && e->job == job && e->status != JS_REMOVED && !ctx.mayChange(e->uid)) {
      std::fprintf(ctx.err, msg::kCantCreate, commandPath.c_str());
      return 1;
    }
  }
  if (!ctx.spool.writeNewCommand(argv[2])) {
    WriteFailure failure{commandPath, errno};
    std::fprintf(ctx.err, msg::kCantCreate, commandPath.c_str());
    tellFailure(ctx, failure);
    return 1;
  }

  QueueLines kept;
  kept.reserve(lines.size() + 1);
  for (auto& line : lines) {
    auto e = parseSpoolEntry(line);
    if (e && e->status == JS_REMOVED) continue;
    kept.push_back(std::move(line));
  }
  tSpoolEntry e;
  e.status = JS_WAITING;
  e.priority = *priority;
  e.trycount = 0;
  e.maxtries = ctx.config.retries;
  e.uid = static_cast<int>(ctx.callerUid);
  e.changed = ctx.clock->now();
  e.from_name = displayName(argv[5]);
  e.to_name = displayName(argv[4]);
  e.job = job;
  kept.push_back(formatSpoolEntry(e));

  if (!ctx.spool.writeNewQueue(kept)) {
    WriteFailure failure{ctx.paths.nqueue, errno};
    ctx.spool.dropNewCommand();
    std::fputs(msg::kCantOpenNewSpoolFile, ctx.err);
    tellFailure(ctx, failure);
    return 6;
  }
  // The command file goes in place before the queue names the job, so a
  // crash in between leaves at most a command file that no line names.
  if (!ctx.spool.commitNewCommand(job)) {
    WriteFailure failure{commandPath, errno};
    ctx.spool.dropNewCommand();
    ctx.spool.dropNewQueue();
    std::fprintf(ctx.err, msg::kCantCreate, commandPath.c_str());
    tellFailure(ctx, failure);
    return 1;
  }
  if (!ctx.spool.commitNewQueue()) {
    WriteFailure failure{ctx.paths.queue, errno};
    std::fputs(msg::kCantOpenNewSpoolFile, ctx.err);
    tellFailure(ctx, failure);
    return 6;
  }
  // Queued as asked, though the dispatcher never starts a job without tries.
  if (e.maxtries <= 0) std::fprintf(ctx.err, msg::kQueuedWithoutTries, ctx.paths.config.c_str(), job.c_str());
  return 0;
}

int spoolDelete(SpoolContext& ctx, int argc, char** argv) {
  QueueLines lines;
  if (ctx.spool.readQueue(lines) != SpoolDir::ReadResult::Ok) {
    std::fputs(msg::kCantOpenSpoolFile, ctx.err);
    return 5;
  }
  std::vector<std::optional<tSpoolEntry>> parsed;
  parsed.reserve(lines.size());
  for (const auto& line : lines) parsed.push_back(parseSpoolEntry(line));

  // Every name is checked before anything changes.
  for (int i = 2; i < argc; ++i) {
    for (const auto& e : parsed) {
      if (e && e->job == argv[i] && e->status != JS_REMOVED && !ctx.mayChange(e->uid)) {
        std::fprintf(ctx.err, msg::kNotOwner, argv[i]);
        return 13;
      }
    }
  }

  std::vector<bool> drop(lines.size(), false);
  struct Removal {
    std::string job;
    bool withCommand;
    std::optional<uid_t> owner;
  };
  std::vector<Removal> toRemove;
  // What each name found, told once the queue says so.
  std::vector<const char*> notes;
  for (int i = 2; i < argc; ++i) {
    const std::string job = argv[i];
    bool found = false;
    std::optional<int> lineOwner;
    if (isSpoolJobName(job)) {
      for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto& e = parsed[k];
        if (!e || drop[k]) continue;
        if (e->job == job) {
          drop[k] = true;
          found = true;
          if (!lineOwner && ctx.mayChange(e->uid)) lineOwner = e->uid;
          notes.push_back(msg::kFoundIt);
        } else if (e->status == JS_REMOVED) {
          drop[k] = true;
        }
      }
      // A user removes only their own files, whoever's line it was; root
      // the files of the job's owner, or any of a name no line holds.
      std::optional<uid_t> owner;
      if (!ctx.callerIsRoot()) owner = ctx.callerUid;
      else if (lineOwner) owner = static_cast<uid_t>(*lineOwner);
      toRemove.push_back({job, lineOwner.has_value() || ctx.callerIsRoot(), owner});
    }
    if (!found) notes.push_back(msg::kNotFound);
  }

  QueueLines kept;
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (!drop[k]) kept.push_back(std::move(lines[k]));
  auto removeFiles = [&] {
    for (const auto& r : toRemove) removeJobFiles(ctx, r.job, r.withCommand, false, r.owner);
  };
  bool filesGone = false;
  if (!replaceQueueMakingRoom(ctx, kept, removeFiles, filesGone)) {
    WriteFailure failure{ctx.paths.nqueue, errno};
    for (const char* note : notes)
      if (note == msg::kNotFound) std::fputs(note, ctx.err);
    std::fputs(msg::kCantOpenNewSpoolFile, ctx.err);
    tellFailure(ctx, failure);
    return 6;
  }
  for (const char* note : notes) std::fputs(note, ctx.err);
  // Otherwise files go only after the queue no longer names the job, so a
  // failure never leaves a line whose files are gone.
  if (!filesGone) removeFiles();
  return 0;
}

int spoolSetStatus(SpoolContext& ctx, int /*argc*/, char** argv) {
  // A number that does not fit would be read as some other status (0
  // removes the job): refused before anything is looked at.
  auto status = queueCountWord(argv[3]);
  if (!status) return spoolUsage(ctx.err);
  QueueLines lines;
  FoundLine found;
  Lookup l = lookupForChange(ctx, argv[2], lines, found);
  if (l != Lookup::Found) return lookupResult(l);
  int before = applyStat(found.entry, *status, ctx.clock->now());
  WriteFailure failure;
  if (!rewriteLine(ctx, lines, found, failure)) {
    std::fputs(msg::kCantOpenQueueFile, ctx.err);
    tellFailure(ctx, failure);
    return 1;
  }
  // Told only once it is so.
  std::fprintf(ctx.err, msg::kBefore, before, found.entry.trycount);
  return 0;
}

int spoolSetTries(SpoolContext& ctx, int /*argc*/, char** argv) {
  if (std::strcmp(argv[3], "+") != 0 && std::strcmp(argv[3], "-") != 0 && !queueCountWord(argv[3]))
    return spoolUsage(ctx.err);
  QueueLines lines;
  FoundLine found;
  Lookup l = lookupForChange(ctx, argv[2], lines, found);
  if (l != Lookup::Found) return lookupResult(l);
  applyTries(found.entry, argv[3]);
  WriteFailure failure;
  if (!rewriteLine(ctx, lines, found, failure)) {
    std::fputs(msg::kCantOpenQueueFile, ctx.err);
    tellFailure(ctx, failure);
    return 1;
  }
  return 0;
}

int spoolList(SpoolContext& ctx, int /*argc*/, char** /*argv*/) {
  QueueLines lines;
  if (ctx.spool.readQueue(lines) != SpoolDir::ReadResult::Ok) {
    std::fprintf(ctx.err, msg::kCantOpenQueue, ctx.paths.queue.c_str());
    return 3;
  }
  for (const auto& line : lines) std::fwrite(line.data(), 1, line.size(), ctx.out);
  return 0;
}

int spoolKill(SpoolContext& ctx, int /*argc*/, char** argv) {
  const std::string job = argv[2];
  auto noPermission = [&] {
    std::fputs(msg::kNoKillPermission, ctx.out);
    return 1;
  };
  std::optional<StatusFile> sf = isValidJobName(job) ? readStatusFile(ctx.paths.statusDir, job) : std::nullopt;
  // A second name of another user's status file would lend its PROCID, and
  // with it that user's sender, to the caller's job.
  if (!sf || sf->st.st_nlink != 1) return noPermission();

  bool owner = ctx.callerIsRoot() || sf->st.st_uid == ctx.callerUid;
  if (!owner && sf->st.st_uid == 0) {
    // A status file the sender made as root: the job's queue line names
    // the user who may end it.
    QueueLines lines;
    if (ctx.spool.readQueue(lines) == SpoolDir::ReadResult::Ok) {
      auto f = findJobLine(lines, job);
      owner = f && f->entry.uid == static_cast<long>(ctx.callerUid);
    }
  }
  if (!owner) {
    std::fprintf(ctx.out, "%s\n%s", msg::kOnlyOriginator1, msg::kOnlyOriginator2);
    return 13;
  }
  auto pid = parseBoundedLong(argv[3], 0, 0x7fffffffL);
  auto recorded = lastProcId(sf->content);
  if (!pid || !recorded || *pid != *recorded) return noPermission();
  if (*pid <= 1) return 0;
  bool verified = false;
  int rc = ctx.inspector->terminateSender(static_cast<pid_t>(*pid), sf->st, verified);
  if (!verified) return noPermission();
  return rc;
}

int spoolPurge(SpoolContext& ctx, int argc, char** argv) {
  bool sponly = argc > 2 && std::strcmp(argv[2], "-sponly") == 0;
  std::set<int> selected;
  for (int i = sponly ? 3 : 2; i < argc; ++i) {
    auto n = leadingNumber(argv[i]);
    if (n && (*n == 1 || *n == 7 || *n == 8 || *n == 11 || *n == 12 || *n == 14)) selected.insert(*n);
  }
  if (selected.empty()) selected.insert(JS_SENT);

  QueueLines lines;
  if (ctx.spool.readQueue(lines) != SpoolDir::ReadResult::Ok) {
    std::fprintf(ctx.err, msg::kPurgeCantOpen, ctx.paths.queue.c_str());
    return 1;
  }
  QueueLines kept;
  std::vector<std::pair<std::string, uid_t>> purged;  // job, its owner
  for (auto& line : lines) {
    auto e = parseSpoolEntry(line);
    // A user purges only their own jobs.
    if (e && selected.count(e->status) && ctx.mayChange(e->uid)) {
      purged.emplace_back(e->job, static_cast<uid_t>(e->uid));
      continue;
    }
    kept.push_back(std::move(line));
  }
  // Only the files of each job's owner: a name may be another user's file.
  auto removeFiles = [&] {
    for (const auto& [job, owner] : purged) removeJobFiles(ctx, job, true, sponly, owner);
  };
  bool filesGone = false;
  if (!replaceQueueMakingRoom(ctx, kept, removeFiles, filesGone)) {
    WriteFailure failure{ctx.paths.nqueue, errno};
    std::fprintf(ctx.err, msg::kPurgeCantOpen, ctx.paths.nqueue.c_str());
    tellFailure(ctx, failure);
    return 1;
  }
  if (!filesGone) removeFiles();
  return 0;
}
