/*
 * Routes the sender's signals into flags of one SenderContext and acts on them later in normal
 * code. CatchSig only sets sig_atomic_t fields, except for SIGSEGV. handlePendingSignals, called
 * around sleeps, logs a hangup; on SIGTERM or SIGUSR1 it goes to finishRun, which blocks both
 * signals and runs ExitAll. takeTerminationSignal turns the recorded or still-pending signal into
 * a final error and a status entry. installSignalHandlers must run first, or the handler ignores
 * every signal.
 */
#include "signals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "debug_log.h"
#include "exit_path.h"
#include "sender_context.h"
#include "status_entries.h"

namespace {

// Set by installSignalHandlers; until then CatchSig returns at once.
SenderContext* gTarget = nullptr;

}  // namespace

void CatchSig(int sig) {
  SenderContext* ctx = gTarget;
  if (ctx == nullptr) return;
  switch (sig) {
    case SIGALRM:
      ctx->iAlarmFlag = 1;
      ctx->iAlarmSeen = 1;
      break;
    case SIGHUP:
      ctx->iHangupSeen = 1;
      break;
    case SIGTERM:
    case SIGUSR1:
      // The first termination signal is kept; a SIGUSR1 after a SIGTERM does not replace it.
      if (ctx->iPendingSignal == 0) ctx->iPendingSignal = sig;
      break;
    case SIGSEGV:
      // A core, if any, goes to <home>/tmp. No change to a fixed user id:
      // that id belongs to whatever account the host gave it.
      if (!ctx->tmpDir.empty()) (void)::chdir(ctx->tmpDir.c_str());
      // With the default action restored, the raised signal ends the process by SIGSEGV once the
      // handler returns, since the handler's own signal stays blocked until then.
      std::signal(SIGSEGV, SIG_DFL);
      std::raise(SIGSEGV);
      break;
    default:
      break;
  }
}

void installSignalHandlers(SenderContext& ctx) {
  gTarget = &ctx;
  struct sigaction sa {};
  sa.sa_handler = CatchSig;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait must notice the signal
  for (int sig : {SIGALRM, SIGTERM, SIGHUP, SIGUSR1, SIGSEGV}) sigaction(sig, &sa, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // SIGINT is ignored outright instead of being routed to CatchSig.
  sigaction(SIGINT, &ignore, nullptr);
}

CleanStartPlan senderCleanStart() {
  CleanStartPlan plan;
  plan.ignoredSignals = {SIGINT, SIGQUIT, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ};
  plan.liftCpuTimeLimit = true;
  plan.liftFileSizeLimit = true;
  plan.resetRaisedOomScore = true;
  plan.closeInheritedFds = true;
  plan.nonBlockingOutput = true;
  return plan;
}

int terminationSignalOf(int recorded, const sigset_t& pending) {
  // A recorded signal wins over the pending set; when both signals are only pending, SIGTERM is
  // taken before SIGUSR1.
  if (recorded == SIGTERM || recorded == SIGUSR1) return recorded;
  if (sigismember(&pending, SIGTERM) == 1) return SIGTERM;
  if (sigismember(&pending, SIGUSR1) == 1) return SIGUSR1;
  return 0;
}

void blockTerminationSignals() {
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGUSR1);
  sigprocmask(SIG_BLOCK, &block, nullptr);
}

bool takeTerminationSignal(SenderContext& ctx) {
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  int sig = terminationSignalOf(ctx.iPendingSignal, pending);
  if (sig == 0) return false;
  ctx.iPendingSignal = 0;  // taken; with both signals blocked, none is recorded again
  traceEntry(ctx, "\nCatchSig: ");
  if (sig == SIGTERM) {
    writeDebugLogf(ctx, 1, "%s SOFTWARE Termination signal", "\nCatchSig: ");
    setStatusText(ctx, kTextSigterm);
    ctx.iFinalError = 158;
  } else {
    writeDebugLogf(ctx, 1, "%s SIGUSR1 Termination signal", "\nCatchSig: ");
    setStatusText(ctx, kTextSigusr1);
    ctx.iFinalError = 159;
  }
  makeStatusEntry(ctx, kEntryDuration);
  return true;
}

void handlePendingSignals(SenderContext& ctx) {
  if (ctx.iHangupSeen) {
    ctx.iHangupSeen = 0;
    traceEntry(ctx, "\nCatchSig: ");
    writeDebugLogf(ctx, 1, "%s Dropped carrier", "\nCatchSig: ");
  }
  int sig = ctx.iPendingSignal;
  if (sig != SIGTERM && sig != SIGUSR1) return;
  // The exit path takes the recorded signal (takeTerminationSignal).
  finishRun(ctx);
}

void sleepChecked(SenderContext& ctx, long seconds) {
  struct timespec left {};
  // Negative seconds become no sleep at all.
  left.tv_sec = seconds < 0 ? 0 : seconds;
  handlePendingSignals(ctx);
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) handlePendingSignals(ctx);
  handlePendingSignals(ctx);
}

void finishRun(SenderContext& ctx) {
  // Blocked, not ignored: one that came meanwhile is still seen by ExitAll.
  blockTerminationSignals();
  ExitAll(ctx);
  // The process exits with the final error, for example 158 after takeTerminationSignal has taken
  // a SIGTERM.
  std::exit(ctx.iFinalError);
}
