#include "spooler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/product_home.h"
#include "dispatch.h"
#include "run_lock.h"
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

}  // namespace

int spoolMain(int argc, char** argv) {
  keepStandardDescriptors();
  if (argc < 3) return spoolUsage(stderr);

  uid_t caller = ::getuid();
  // The caller's umask would decide the modes of root's files; it is kept
  // only for the jobs the caller's runs start.
  mode_t callerUmask = ::umask(022);
  // Group too, so the files made in the spool directory are root's alone.
  if (::setuid(0) != 0 || ::setgid(0) != 0) {
    std::fputs(msg::kCantSetUid, stderr);
    return 3;
  }
  auto home = readTrustedProductHome();
  if (!home) {
    std::fputs(msg::kCantOpenVostrel, stderr);
    return 1;
  }

  SpoolContext ctx(*home);
  ctx.callerUid = caller;
  ctx.callerUmask = callerUmask;
  ctx.callerEnv = allowedEnvironment(environ);
  struct stat st {};
  ctx.debug = ::stat(ctx.paths.debug.c_str(), &st) == 0;
  readSpoolConfig(ctx.paths.config, ctx.config);
  int command = findCommand(argv[1]);
  if (!hasEnoughWords(command, argc)) return spoolUsage(stderr);

  // Whoever can write the spool directory or the queue decides which user a
  // queued command runs as, so both must be root's alone.
  switch (ctx.spool.open(ctx.paths.spoolDir, 0)) {
    case SpoolDir::OpenResult::Ok: break;
    case SpoolDir::OpenResult::Missing:
      std::fprintf(stderr, msg::kNoSpoolDir, ctx.paths.spoolDir.c_str());
      return 1;
    case SpoolDir::OpenResult::Unsafe:
      std::fprintf(stderr, msg::kUnsafeSpool, ctx.paths.spoolDir.c_str());
      return 1;
  }

  RealClock clock;
  ProcInspector inspector;
  ShellJobLauncher launcher(kJobLogPath);
  ctx.clock = &clock;
  ctx.inspector = &inspector;
  ctx.launcher = &launcher;

  RunLock lock;
  RunLock::Result taken = lock.take(ctx.spool.fd());
  if (taken != RunLock::Result::Taken) {
    // The lock file stays: the kernel frees the lock of a run that ended,
    // and removing the file would let two runs hold the lock at once.
    std::fprintf(stderr, msg::kCantCreateLock, ctx.paths.lock.c_str(),
                 taken == RunLock::Result::Busy ? msg::kLockExists : std::strerror(errno));
    return 4;
  }
  if (!ctx.spool.queueIsSafe()) {
    std::fprintf(stderr, msg::kUnsafeSpool, ctx.paths.spoolDir.c_str());
    return 1;
  }
  int result = runSpoolCommand(ctx, command, argc, argv);
  std::fflush(stdout);
  std::fflush(stderr);
  lock.release();
  return result;
}
