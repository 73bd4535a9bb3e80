/*
 * Plays the receiving daemon for sender tests. runRxDaemon takes the device lock with its own pid
 * and writes a first status record as the options say, creates and opens the pipe, signals
 * readiness, then reads newline-ended messages from the pipe until SIGTERM. GRAB makes an idle
 * holder give up the line through answerGrab, which appends a record or exits as onGrab says; FREE
 * with retakeOnFree waits for the lock file to vanish and takes the line back with a fresh log.
 * Each message and outcome goes to the events file through the Daemon helper, which holds the
 * three paths and the start time for event stamps.
 */
#include "rx_daemon_double.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sim_program.h"

namespace {

// Set only by the SIGTERM handler and read by the main loop; sig_atomic_t keeps the store from the
// handler well defined.
volatile sig_atomic_t gStop = 0;
void onTerm(int) { gStop = 1; }

long long monoMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Field order matches the brace initialiser in runRxDaemon: options, then lock, log and pipe
// paths; start defaults to construction time.
struct Daemon {
  const RxDaemonOptions& o;
  std::string lockPath, logPath, pipePath;
  long long start = monoMs();

  void event(const std::string& text) {
    if (o.eventsPath.empty()) return;
    // Opened per event with O_APPEND so each line lands at the end; with no events path nothing is
    // recorded.
    int fd = ::open(o.eventsPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string line = "t=" + std::to_string(monoMs() - start) + " " + text + "\n";
    ssize_t w = ::write(fd, line.data(), line.size());
    (void)w;
    ::close(fd);
  }

  // Gives the lock holder as one word for events: "none" when the file cannot be opened, "empty"
  // when it has no bytes, otherwise the number atol reads after leading blanks, so "       4321"
  // gives "4321".
  std::string lockHolder() {
    int fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return "none";
    char buf[32] = {};
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return "empty";
    return std::to_string(std::atol(buf));
  }

  bool takeLock() {
    // O_EXCL makes the take fail whenever any lock file exists; the pid is written right-aligned
    // in 11 characters without a newline, so pid 4321 is seven spaces then "4321".
    int fd = ::open(lockPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%11d", static_cast<int>(::getpid()));
    ssize_t w = ::write(fd, buf, 11);
    (void)w;
    ::close(fd);
    return true;
  }

  // The start of the last record of the shared status log, up to its tab.
  std::string lastRecord() {
    // Used only inside event lines, so the result is made one word: spaces become underscores, a
    // missing log gives "none", an empty record "empty". A last record "STATUS: RECEIVER
    // EXITING\tPROCID: ..." gives "STATUS:_RECEIVER_EXITING".
    int fd = ::open(logPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "none";
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    // Drops the final newline so rfind finds the newline before the last record, not the one
    // ending it.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::string last = text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
    last = last.substr(0, last.find('\t'));
    for (char& c : last)
      if (c == ' ') c = '_';
    return last.empty() ? "empty" : last;
  }

  void append(const std::string& bytes) {
    // No O_CREAT: appends reach only an existing log, so with noLog the log stays absent.
    int fd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return;
    ssize_t w = ::write(fd, bytes.data(), bytes.size());
    (void)w;
    ::close(fd);
  }

  void createLog(const std::string& firstRecord) {
    // O_TRUNC: the first record replaces whatever log was there, as when the line is taken back.
    int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    ssize_t w = ::write(fd, firstRecord.data(), firstRecord.size());
    (void)w;
    ::close(fd);
  }

  void answerGrab() {
    ::poll(nullptr, 0, o.answerDelayMs);
    int pid = static_cast<int>(::getpid());
    switch (o.onGrab) {
      case RxDaemonOptions::OnGrab::Outgoing:
        append(rxRecord("WAITING FOR OUTGOING FAX", pid));
        event("answered outgoing");
        break;
      case RxDaemonOptions::OnGrab::Split: {
        std::string rec = rxRecord("WAITING FOR OUTGOING FAX", pid);
        // The record goes out in two appends 100 ms apart, the first only its first 20 bytes
        // ("STATUS: WAITING FOR "), so a reader can meet a partial last record.
        append(rec.substr(0, 20));
        ::poll(nullptr, 0, 100);
        append(rec.substr(20));
        event("answered split");
        break;
      }
      case RxDaemonOptions::OnGrab::Exiting:
      case RxDaemonOptions::OnGrab::ExitingUnlock:
        // Only ExitingUnlock removes the lock; with Exiting the lock file keeps naming a process
        // that is gone. _exit skips the main loop and its lock cleanup.
        if (o.onGrab == RxDaemonOptions::OnGrab::ExitingUnlock) ::unlink(lockPath.c_str());
        append(rxRecord("RECEIVER EXITING", pid));
        event("answered exiting");
        ::_exit(0);
      case RxDaemonOptions::OnGrab::Silent:
        // No record at all; the lock file stays as it was.
        event("silent");
        break;
    }
  }

  void retake() {
    // Polls every 50 ms, up to 200 times (about 10 s), for the lock to go; if it is still there
    // takeLock fails and the event names the holder.
    for (int i = 0; i < 200; ++i) {
      if (lockHolder() == "none") break;
      ::poll(nullptr, 0, 50);
    }
    if (!takeLock()) {
      event("retake-failed lock=" + lockHolder());
      return;
    }
    createLog(rxRecord("WAITING FOR INCOMING CALL", static_cast<int>(::getpid())));
    event("retaken");
  }
};

}  // namespace

// %T gives hh:mm:ss, 8 characters within when[16]; the pid is padded to 11 columns as in the lock
// file.
std::string rxRecord(const std::string& state, int pid) {
  char when[16];
  std::time_t now = std::time(nullptr);
  struct tm tmv {};
  ::localtime_r(&now, &tmv);
  std::strftime(when, sizeof when, "%T", &tmv);
  char buf[256];
  std::snprintf(buf, sizeof buf, "STATUS: %s\tPROCID: %11d @ %s\n", state.c_str(), pid, when);
  return buf;
}

int runRxDaemon(const RxDaemonOptions& o) {
  // The lock is LCK..<device> in the lock directory, the log <home>/tmp/locks, the pipe
  // <home>/_vlpipe.
  Daemon d{o, o.lockDir + "/LCK.." + o.device, o.home + "/tmp/locks", o.home + "/_vlpipe"};
  struct sigaction sa {};
  sa.sa_handler = onTerm;
  // The handler only sets gStop; poll returns early or within 50 ms and the loop ends normally.
  sigaction(SIGTERM, &sa, nullptr);

  bool holding = false;
  int pid = static_cast<int>(::getpid());
  using S = RxDaemonOptions::State;
  // With State::None nothing is held, so GRAB is ignored and only FREE with retakeOnFree makes it
  // take the line.
  if (o.state != S::None) {
    if (!d.takeLock()) {
      d.event("lock-failed");
      return 2;
    }
    holding = true;
    const char* text = o.state == S::Idle          ? "WAITING FOR INCOMING CALL"
                       : o.state == S::Receiving   ? "RECEIVING INCOMING FAX"
                       : o.state == S::OtherSender ? "SENDING OUTGOING FAX(ES)"
                                                   : "SOMETHING ELSE ENTIRELY";
    if (!o.noLog) d.createLog(rxRecord(text, pid));
  }
  // A pipe left from an earlier run is reused; any other failure ends with status 2.
  if (::mkfifo(d.pipePath.c_str(), 0600) != 0 && errno != EEXIST) return 2;
  // Read and write: the double is a writer too, so it never sees the end of
  // the pipe when a sender closes it.
  int pipeFd = ::open(d.pipePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (pipeFd < 0) return 2;
  d.event("ready lock=" + d.lockHolder());
  // READY comes only after the lock, log and pipe exist; closing readyFd lets a reader see end of
  // file after it.
  if (o.readyFd >= 0) {
    ssize_t w = ::write(o.readyFd, "READY\n", 6);
    (void)w;
    ::close(o.readyFd);
  }

  std::string pending;
  while (!gStop) {
    struct pollfd p {pipeFd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(pipeFd, buf, sizeof buf);
    if (n <= 0) continue;
    // Messages may arrive split across reads; pending keeps the tail until its newline comes.
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string msg = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      d.event("pipe " + msg + " lock=" + d.lockHolder() + " last=" + d.lastRecord());
      if (msg == "GRAB") {
        // Only an idle holder answers GRAB, and once: holding is cleared first, so a second GRAB
        // is only logged. Receiving, OtherSender and Unknown holders keep the line.
        if (holding && o.state == S::Idle) {
          holding = false;
          d.answerGrab();
        }
      } else if (msg == "FREE") {
        // Runs after a grab or when started with none; holding is set afterwards whether or not
        // the lock was taken.
        if (o.retakeOnFree && !holding) {
          d.retake();
          holding = true;
        }
      } else {
        // Anything but GRAB or FREE, an empty line too, is logged as a violation.
        d.event("violation " + msg);
      }
    }
  }
  // Removes the lock only while it still names this process, leaving one taken by the sender or
  // another process alone.
  if (holding && d.lockHolder() == std::to_string(pid)) ::unlink(d.lockPath.c_str());
  return 0;
}

bool parseRxDaemonArgs(int argc, char** argv, RxDaemonOptions& o) {
  using S = RxDaemonOptions::State;
  using G = RxDaemonOptions::OnGrab;
  bool ok = applySimOptions(
      argc, argv,
      {{"--home", true, keepValue(o.home)},
       {"--dev", true, keepValue(o.device)},
       {"--lockdir", true, keepValue(o.lockDir)},
       {"--events", true, keepValue(o.eventsPath)},
       {"--answer-delay-ms", true,
        [&o](const std::string& v) {
          // atoi gives 0 for text that is not a number, and the option is accepted either way.
          o.answerDelayMs = std::atoi(v.c_str());
          return true;
        }},
       {"--retake-on-free", false, raiseFlag(o.retakeOnFree)},
       {"--no-log", false, raiseFlag(o.noLog)},
       {"--state", true,
        oneOfNames<S>(o.state, {{"idle", S::Idle},
                                {"receiving", S::Receiving},
                                {"other-sender", S::OtherSender},
                                {"unknown", S::Unknown},
                                {"none", S::None}})},
       {"--on-grab", true,
        oneOfNames<G>(o.onGrab, {{"outgoing", G::Outgoing},
                                 {"exiting", G::Exiting},
                                 {"exiting-unlock", G::ExitingUnlock},
                                 {"silent", G::Silent},
                                 {"split", G::Split}})}});
  // --home and --dev are required; options not given keep the defaults in RxDaemonOptions.
  return ok && !o.home.empty() && !o.device.empty();
}
