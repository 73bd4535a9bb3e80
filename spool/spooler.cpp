#include "spooler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <stdexcept>

#include "common/init_cgroup.h"
#include "common/product_home.h"
#include "dispatch.h"
#include "process_defaults.h"
#include "run_lock.h"
#include "run_output.h"
#include "spool_commands.h"
#include "spool_messages.h"

extern char** environ;

namespace {
constexpr const char* kCommandWords[] = {"add",   "del",   "rejuv", "stat",  "stop",  "start", "retry",
                                         "list",  "check", "tries", "kill",  "purge", "send"};
}

int findCommand(const char* arg) {
  if (arg == nullptr || arg[0] == '\0') return CMD_ADD;
  for (int i = 0; i < static_cast<int>(sizeof kCommandWords / sizeof kCommandWords[0]); ++i)
    if (std::strcmp(arg + 1, kCommandWords[i]) == 0) return i;
  return CMD_ADD;
}

bool hasEnoughWords(int command, int argc) {
  switch (command) {
    case CMD_ADD: return argc >= 7;
    case CMD_STAT:
    case CMD_TRIES:
    case CMD_KILL: return argc >= 4;
    default: return argc >= 3;
  }
}

int spoolUsage(std::FILE* err) {
  for (const char* piece : kSpoolUsage) std::fputs(piece, err);
  return 1;
}

int runSpoolCommand(SpoolContext& ctx, int command, int argc, char** argv) {
  switch (command) {
    case CMD_ADD: return spoolAdd(ctx, argc, argv);
    case CMD_DEL: return spoolDelete(ctx, argc, argv);
    case CMD_STAT: return spoolSetStatus(ctx, argc, argv);
    case CMD_LIST: return spoolList(ctx, argc, argv);
    case CMD_CHECK: return spoolCheck(ctx, argc, argv, false);
    case CMD_TRIES: return spoolSetTries(ctx, argc, argv);
    case CMD_KILL: return spoolKill(ctx, argc, argv);
    case CMD_PURGE: return spoolPurge(ctx, argc, argv);
    case CMD_SEND: return spoolCheck(ctx, argc, argv, true);
    default: return 0;  // rejuv, stop, start, retry do nothing
  }
}

namespace {

/// A caller may start us with 0, 1 or 2 closed; anything we open would then
/// take its place and receive output meant for the terminal.
void keepStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int n = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (n >= 0 && n != fd) ::close(n);
    }
  }
}

/// The signals a terminal sends to its foreground process, whoever owns it:
/// held back while the run lock is held, so that Ctrl-Z, Ctrl-C or a hang-up
/// stops or ends the run only after the lock is free again and never between
/// two steps that belong together.
sigset_t terminalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&set, sig);
  return set;
}

/// What each command answers when the spool directory is missing: as when
/// the queue is absent; add, as when its command file cannot be created.
int missingSpoolResult(SpoolContext& ctx, int command, int argc, char** argv) {
  switch (command) {
    case CMD_ADD: std::fprintf(ctx.err, msg::kCantCreate, ctx.paths.commandFile(argv[6]).c_str()); return 1;
    case CMD_DEL: std::fputs(msg::kCantOpenSpoolFile, ctx.err); return 5;
    case CMD_STAT:
    case CMD_TRIES: std::fputs(msg::kCantOpenQueueFile, ctx.err); return 1;
    case CMD_LIST: std::fprintf(ctx.err, msg::kCantOpenQueue, ctx.paths.queue.c_str()); return 3;
    case CMD_PURGE: std::fprintf(ctx.err, msg::kPurgeCantOpen, ctx.paths.queue.c_str()); return 1;
    case CMD_KILL: return spoolKill(ctx, argc, argv);  // needs only the status file
    default: return 0;  // check and send: no queue, nothing to start
  }
}

}  // namespace

int runGuarded(SpoolContext& ctx, int command, int argc, char** argv) {
  try {
    return runSpoolCommand(ctx, command, argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  ctx.spool.dropNewQueue();
  ctx.spool.dropNewCommand();
  std::fprintf(ctx.err, msg::kNoMemory, "vlspool: ");
  return 2;
}

int spoolMain(int argc, char** argv) {
  keepStandardDescriptors();
  // A timer the caller set before exec would end the run at an instant of
  // the caller's choosing, say between a job's mark and its start.
  clearInheritedTimers();
  if (argc < 3) return spoolUsage(stderr);

  uid_t caller = ::getuid();
  // The caller's umask would decide the modes of root's files.
  ::umask(022);
  // Group too, so the files made in the spool directory are root's alone.
  if (::setuid(0) != 0 || ::setgid(0) != 0) {
    std::fputs(msg::kCantSetUid, stderr);
    return 3;
  }
  SystemDefaults defaults = readSystemDefaults();
  resetRunLimits(defaults);
  auto home = readTrustedProductHome();
  if (!home) {
    std::fputs(msg::kCantOpenVostrel, stderr);
    return 1;
  }

  SpoolContext ctx(*home);
  ctx.callerUid = caller;
  ctx.callerEnv = allowedEnvironment(environ);
  ctx.defaults = std::move(defaults);
  struct stat st {};
  ctx.debug = ::stat(ctx.paths.debug.c_str(), &st) == 0;
  readSpoolConfig(ctx.paths.config, ctx.config);
  int command = findCommand(argv[1]);
  if (!hasEnoughWords(command, argc)) return spoolUsage(stderr);

  RealClock clock;
  ProcInspector inspector;
  ShellJobLauncher launcher(kJobLogPath);
  ctx.clock = &clock;
  ctx.inspector = &inspector;
  ctx.launcher = &launcher;

  RunOutput output;
  if (output.out() && output.err()) ctx.out = output.out(), ctx.err = output.err();
  // Whoever can write the spool directory or the queue decides which user a
  // queued command runs as, so both must be root's alone.
  switch (ctx.spool.open(ctx.paths.spoolDir, 0)) {
    case SpoolDir::OpenResult::Ok: break;
    case SpoolDir::OpenResult::Missing:
      return output.deliver(STDOUT_FILENO, STDERR_FILENO, missingSpoolResult(ctx, command, argc, argv));
    case SpoolDir::OpenResult::Unsafe:
      std::fprintf(stderr, msg::kUnsafeSpool, ctx.paths.spoolDir.c_str());
      return 1;
  }

  // Out of any cgroup of the caller's, which could freeze or slow the run
  // while it holds the lock that every other user's command waits for.
  joinInitCgroups();
  sigset_t held = terminalSignals(), before;
  sigprocmask(SIG_BLOCK, &held, &before);

  RunLock lock;
  RunLock::Result taken = lock.take(ctx.spool.fd());
  int result;
  if (taken != RunLock::Result::Taken) {
    // The lock file stays: the kernel frees the lock of a run that ended,
    // and removing the file would let two runs hold the lock at once.
    std::fprintf(ctx.err, msg::kCantCreateLock, ctx.paths.lock.c_str(),
                 taken == RunLock::Result::Busy ? msg::kLockExists : std::strerror(errno));
    result = 4;
  } else if (!ctx.spool.queueIsSafe()) {
    std::fprintf(ctx.err, msg::kUnsafeSpool, ctx.paths.spoolDir.c_str());
    result = 1;
  } else {
    result = runGuarded(ctx, command, argc, argv);
  }
  lock.release();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return output.deliver(STDOUT_FILENO, STDERR_FILENO, result);
}
