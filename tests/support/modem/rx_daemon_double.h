#pragma once

// A stand-in for the receiving daemon on the shared modem line: a real
// process (the sender judges the line's holder by its process id) that holds
// the device lock with its own id, appends its state records to
// <home>/tmp/locks in the status-entry layout, reads <home>/_vlpipe and
// answers "GRAB\n" by letting the line go. With retakeOnFree it takes the
// line back after "FREE\n" once the sender's lock is gone. Everything it sees
// goes to an events file, one line "t=<ms> <event> ..." each.

#include <string>

struct RxDaemonOptions {
  enum class State { Idle, Receiving, OtherSender, Unknown, None };
  enum class OnGrab { Outgoing, Exiting, ExitingUnlock, Silent, Split };
  std::string home;
  std::string lockDir = "/var/lock";
  std::string device;
  State state = State::Idle;
  OnGrab onGrab = OnGrab::Outgoing;
  int answerDelayMs = 200;
  bool retakeOnFree = false;
  bool noLog = false;  // hold the lock but never create the shared status log
  std::string eventsPath;
  int readyFd = -1;  // gets "READY\n" once the lock, the log and the pipe are there
};

/// Runs the double until SIGTERM (or until it exits after a grab). Returns
/// the process's exit status.
int runRxDaemon(const RxDaemonOptions& options);

/// Parses the command line of the fake_rxd program:
///   --home DIR --dev NAME [--lockdir DIR] [--state idle|receiving|other-sender|unknown|none]
///   [--on-grab outgoing|exiting|exiting-unlock|silent|split] [--answer-delay-ms N]
///   [--retake-on-free] [--no-log] [--events FILE]
bool parseRxDaemonArgs(int argc, char** argv, RxDaemonOptions& out);

/// One record as the daemon appends it: "STATUS: <text>\tPROCID: %11d @ hh:mm:ss\n".
std::string rxRecord(const std::string& state, int pid);
