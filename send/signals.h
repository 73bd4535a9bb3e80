#pragma once

// Signals of a run. The handler CatchSig only records what arrived; the work
// the signal asks for (the exit path for SIGTERM and SIGUSR1, the log line
// for SIGHUP) is done from normal code at the next wait, since stdio,
// fork/exec and file removal are not safe inside a handler.
//   SIGTERM -> final error 158, type 0 entry "FAILED - SIGTERM"
//   SIGUSR1 -> final error 159, type 0 entry "FAILED - SIGUSR1"
//   SIGALRM -> iAlarmFlag and iAlarmSeen set
//   SIGHUP  -> "Dropped carrier" in the debug log, the run goes on
//   SIGSEGV -> the default action, from <home>/tmp
// Nothing of the caller's signal state reaches the run (senderCleanStart):
// SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ and the job control signals SIGTSTP,
// SIGTTIN and SIGTTOU are ignored, so that neither the caller's terminal nor
// a broken output pipe can stop or kill the run while it holds the line;
// every other signal has its default action and none is blocked.

#include <csignal>

#include "common/clean_start.h"

struct SenderContext;

/// The sender's clean start: the signals it ignores from its first
/// instruction on, the CPU time and file size limits lifted, a raised OOM
/// score put back, the caller's descriptors above 2 closed, and standard
/// output and error written without waiting.
CleanStartPlan senderCleanStart();

/// The termination signal the exit path must honour: the one the handler
/// recorded, else SIGTERM or SIGUSR1 when it is pending (blocked), SIGTERM
/// first; 0 for none.
int terminationSignalOf(int recorded, const sigset_t& pending);

/// Called by ExitAll with SIGTERM and SIGUSR1 blocked: a termination signal
/// that landed before the exit path (recorded or pending) becomes the run's
/// end: the CatchSig log lines, the type 0 entry "FAILED - SIGTERM" (or
/// SIGUSR1) and final error 158 (159). True when there was one.
bool takeTerminationSignal(SenderContext& ctx);

/// Blocks SIGTERM and SIGUSR1: from the exit path on, a termination signal
/// must not start it again.
void blockTerminationSignals();

/// Installs CatchSig (without SA_RESTART, so waits return with EINTR) for
/// SIGALRM, SIGTERM, SIGHUP, SIGUSR1 and SIGSEGV, and ignores SIGINT.
void installSignalHandlers(SenderContext& ctx);

/// The handler itself.
void CatchSig(int sig);

/// Runs what a recorded signal asks for. For SIGTERM and SIGUSR1 this is the
/// end of the run: entry, final error, ExitAll, process exit. Every wait of
/// the sender calls it when it is interrupted, and between steps.
void handlePendingSignals(SenderContext& ctx);

/// Sleeps `seconds` (0 or more), handling signals that arrive meanwhile.
void sleepChecked(SenderContext& ctx, long seconds);

/// Ends the process through ExitAll with iFinalError as its status.
[[noreturn]] void finishRun(SenderContext& ctx);
