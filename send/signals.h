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
//   SIGINT is ignored.

struct SenderContext;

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
