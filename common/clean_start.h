#pragma once

// What a caller sets before it execs a setuid program is inherited by root's
// run: the signal mask, ignored or defaulted signals, interval timers, the
// timer slack, resource limits, the OOM score, open descriptors, output
// descriptors that block or lead nowhere. The setuid programs start from a
// state of their own instead, built from an allowlist: every catchable
// signal takes its default action except the few a program names as
// ignored, no signal is blocked, no timer runs, and timers fire with the
// kernel's usual slack. The decisions are plain functions; the apply
// functions make the system calls.

#include <sys/types.h>

#include <vector>

/// The timer slack a process gets when nobody changed it (50 µs).
inline constexpr unsigned long kDefaultTimerSlackNs = 50000;

/// How the clean start leaves a signal.
enum class StartDisposition { Default, Ignore };

/// Every signal a process may catch or ignore: all but SIGKILL and SIGSTOP.
std::vector<int> catchableSignals();

/// The action of `sig` at the start: ignored when it is in `ignored`, else
/// its default.
StartDisposition startDispositionFor(int sig, const std::vector<int>& ignored);

struct CleanStartPlan {
  std::vector<int> ignoredSignals;     // every other catchable signal gets its default action
  bool liftCpuTimeLimit = false;       // the caller's CPU time limit would end the run by SIGXCPU/SIGKILL
  bool liftFileSizeLimit = false;      // the caller's file size limit would cut root's writes to shared files
  bool resetRaisedOomScore = false;    // a score the caller raised would make the run the OOM killer's first pick
  bool closeInheritedFds = false;      // descriptors above 2 are the caller's, not the run's
  bool nonBlockingOutput = false;      // standard output and error never hold the run (makeOutputNonBlocking)
};

/// Puts the process into the plan's state: dispositions first (so a signal
/// the caller left pending meets our action, not the caller's), then an
/// empty signal mask, no interval timers, the default timer slack, and
/// what else the plan asks for.
void cleanStart(const CleanStartPlan& plan);

/// Stops every interval timer the caller left running: one set before exec
/// would end the run at an instant of the caller's choosing.
void clearInheritedTimers();

/// Sets the timer slack to kDefaultTimerSlackNs: a slack the caller raised
/// would stretch every sleep and time-out of the run. False when it failed.
bool resetTimerSlack();

/// Raises the CPU time limit as far as the process may (unlimited for root).
void liftCpuTimeLimit();

/// Raises the file size limit as far as the process may: unlimited for a
/// root with CAP_SYS_RESOURCE, else up to the hard limit the caller left.
void liftFileSizeLimit();

/// The OOM score adjustment a run starts with: a raised one (above 0) goes
/// back to 0; a lowered one stays, since only root can lower it.
int startOomScoreAdj(int inherited);

/// Applies startOomScoreAdj to the process. False when it could not be read or set.
bool resetRaisedOomScore();

/// Closes every descriptor above standard error.
void closeInheritedDescriptors();

/// What to do with an output descriptor inherited from the caller so that a
/// write to it never blocks the run.
enum class OutputGuard {
  Keep,    // a regular file or a device that is not a terminal: writes do not wait on a reader
  Reopen,  // a pipe, socket or terminal: written through a non-blocking description of our own
};
OutputGuard outputGuardFor(mode_t mode, bool isTerminal);

/// Gives `fd` (standard output or error) an open file description of the
/// run's own, non-blocking, on the same pipe or terminal, so that a reader
/// who never reads, a terminal stopped by flow control or a full pipe costs
/// the run only the text that did not fit. The caller's description keeps
/// its flags. Where no such description can be had (a socket, a FIFO whose
/// reader is gone), `fd` is pointed at /dev/null. Returns the guard applied.
OutputGuard makeOutputNonBlocking(int fd);
