/*
 * Tests how the sender takes the fax line from the receiving daemon. The status-log record helpers
 * are checked on single lines. checkSystemStatus is checked against a free line, a forked daemon
 * double in each state, planted lock files, and locks owned by different users. HandoverFixture
 * builds the home, lock directory and status file. startDaemon forks the double, waits for it to
 * be ready, then opens the sender's end of the pipe. The fixture's destructor stops the double and
 * closes every descriptor the context holds. Each case builds a fresh fixture, may start a daemon,
 * then calls checkSystemStatus once.
 */
#include "send/handover.h"

#include <fcntl.h>
#include <pty.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "send/job_files.h"
#include "send/sender_context.h"
#include "tests/support/modem/rx_daemon_double.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// isGrabAnswer accepts only the two complete answer texts, so a cut-off record is no answer.
// recordPid needs the tab before PROCID and gives 0 without it.
TEST(LineRecord, StatesAndAnswers) {
  struct Case {
    const char* record;
    LineRecord state;
    bool answer;
    pid_t pid;
  } cases[] = {
      {"STATUS: RECEIVING INCOMING FAX\tPROCID:         812 @ 10:00:00", LineRecord::Receiving, false, 812},
      {"STATUS: SENDING OUTGOING FAX(ES)\tPROCID:          77 @ 10:00:00", LineRecord::OtherSender, false, 77},
      {"STATUS: WAITING FOR INCOMING CALL\tPROCID: 5 @ 10:00:00", LineRecord::Idle, false, 5},
      {"STATUS: WAITING FOR OUTGOING FAX\tPROCID: 5 @ 10:00:00", LineRecord::Unknown, true, 5},
      {"STATUS: RECEIVER EXITING\tPROCID: 5", LineRecord::Unknown, true, 5},
      {"STATUS: RECEIVER EXI", LineRecord::Unknown, false, 0},  // too short to be the answer
      {"STATUS: WAITING FOR INCOMING CAL", LineRecord::Unknown, false, 0},
      {"STATUS: IDLE PROCID: 5", LineRecord::Unknown, false, 0},  // no tab: no id
      {"", LineRecord::Unknown, false, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classifyLineRecord(c.record), c.state) << c.record;
    EXPECT_EQ(isGrabAnswer(c.record), c.answer) << c.record;
    EXPECT_EQ(recordPid(c.record), c.pid) << c.record;
  }
  // A trailing newline does not produce an empty last record, and empty input gives an empty
  // record.
  EXPECT_EQ(lastRecord("a\nb\nc\n"), "c");
  EXPECT_EQ(lastRecord("a\nb"), "b");
  EXPECT_EQ(lastRecord(""), "");
}

// A home, a lock directory, the daemon double as a separate process.
struct HandoverFixture {
  TestDir dir;
  SenderContext ctx;
  // -1 means no double is running; stopDaemon sets it back to -1.
  pid_t daemon = -1;

  HandoverFixture() {
    ::mkdir(dir.file("home").c_str(), 0755);
    ::mkdir(dir.file("home/tmp").c_str(), 0755);
    ::mkdir(dir.file("lock").c_str(), 0755);
    ctx.handover.lockDir = dir.file("lock");
    // Two seconds keeps the silent-daemon case short. Cases that expect an answer raise this
    // value.
    ctx.handover.answerWaitSecs = 2;
    ctx.pid = ::getpid();
    ctx.home = dir.file("home");
    ctx.locksPath = ctx.home + "/tmp/locks";
    ctx.pipePath = ctx.home + "/_vlpipe";
    ctx.settings.deviceName = "ttyT";
    ctx.settings.deferMinutes = 0;
    // The sender appends its entries here, so tests read deferral entries back from this file.
    ctx.statusFd = ::open(dir.file("status").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  ~HandoverFixture() {
    stopDaemon();
    for (int* fd : {&ctx.statusFd, &ctx.pipeFd, &ctx.locksFd})
      if (*fd >= 0) ::close(*fd);
  }
  // The lock is named LCK.. followed by deviceName ("ttyT").
  std::string lockPath() const { return dir.file("lock/LCK..ttyT"); }
  std::string events() const { return readWholeFile(dir.file("events")); }

  // The child never returns into the test: it leaves with _exit and runRxDaemon's result.
  void startDaemon(RxDaemonOptions::State state, RxDaemonOptions::OnGrab onGrab, bool noLog = false) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    daemon = ::fork();
    if (daemon == 0) {
      ::close(ready[0]);
      RxDaemonOptions o;
      o.home = ctx.home;
      o.lockDir = dir.file("lock");
      o.device = "ttyT";
      o.state = state;
      o.onGrab = onGrab;
      o.noLog = noLog;
      o.answerDelayMs = 300;
      o.eventsPath = dir.file("events");
      o.readyFd = ready[1];
      ::_exit(runRxDaemon(o));
    }
    ::close(ready[1]);
    char buf[8] = {};
    // Blocks until the double writes its six ready bytes, so checkSystemStatus never runs before
    // the double has set itself up.
    ASSERT_EQ(::read(ready[0], buf, 6), 6);
    ::close(ready[0]);
    ctx.pipeFd = openDaemonPipe(ctx.pipePath, nullptr);
  }
  void stopDaemon() {
    // Does nothing when no double was started or it was already stopped, so the destructor may
    // call it after a test did.
    if (daemon <= 0) return;
    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
    daemon = -1;
  }
};

// With no lock, a lock shorter than a pid record, or a lock of id 0, the line counts as free. The
// lock is rewritten with our pid and GRAB is sent without consulting the status log.
TEST(CheckSystemStatus, FreeLineIsTakenWithoutReadingTheLog) {
  struct Case {
    const char* what;
    std::string lock;  // content of a lock found there; empty: none
  } cases[] = {{"no lock", ""}, {"short lock", "12345"}, {"lock of id 0", lockContent(0)}};
  for (const auto& c : cases) {
    HandoverFixture f;
    if (!c.lock.empty()) f.dir.write("lock/LCK..ttyT", c.lock);
    f.ctx.pipeFd = openDaemonPipe(f.ctx.pipePath, nullptr);
    ASSERT_GE(f.ctx.pipeFd, 0) << c.what;
    EXPECT_EQ(checkSystemStatus(f.ctx), 1) << c.what;
    EXPECT_EQ(f.ctx.iFinalError, 0) << c.what;
    EXPECT_EQ(readWholeFile(f.lockPath()), lockContent(::getpid())) << c.what;
    char buf[16] = {};
    // Exactly the five bytes "GRAB\n" are sent and nothing else.
    EXPECT_EQ(::read(f.ctx.pipeFd, buf, sizeof buf), 5) << c.what;
    EXPECT_STREQ(buf, "GRAB\n") << c.what;
    EXPECT_NE(::access(f.ctx.locksPath.c_str(), F_OK), 0) << c.what;  // the log is not created
    EXPECT_TRUE(f.ctx.grabSent);
  }
}

TEST(CheckSystemStatus, AgainstTheReceivingDaemon) {
  using S = RxDaemonOptions::State;
  using G = RxDaemonOptions::OnGrab;
  // For each daemon state and grab reaction, this gives the result, the final error, who holds the
  // lock afterwards, and whether GRAB reached the daemon.
  struct Case {
    const char* what;
    S state;
    G onGrab;
    bool noLog;
    int result;
    int finalError;
    bool ours;      // the lock holds our id afterwards
    bool grabSeen;  // the daemon got "GRAB"
  } cases[] = {
      {"idle, yields", S::Idle, G::Outgoing, false, 1, 0, true, true},
      {"idle, exits and unlocks", S::Idle, G::ExitingUnlock, false, 1, 0, true, true},
      {"idle, answer in two pieces", S::Idle, G::Split, false, 1, 0, true, true},
      {"idle, no answer", S::Idle, G::Silent, false, 0, 164, false, true},
      {"receiving", S::Receiving, G::Outgoing, false, 0, 162, false, false},
      {"another sender", S::OtherSender, G::Outgoing, false, 0, 163, false, false},
      {"unknown state", S::Unknown, G::Outgoing, false, 0, 0, false, false},
      {"no status log", S::Idle, G::Outgoing, true, 0, 161, false, false},
  };
  for (const auto& c : cases) {
    HandoverFixture f;
    // Only the silent daemon is waited out; the others get a wait long
    // enough that a busy machine's slow answer is still an answer.
    if (c.finalError != 164) f.ctx.handover.answerWaitSecs = 30;
    f.startDaemon(c.state, c.onGrab, c.noLog);
    // The double's pid is kept for comparing against the lock, which stays the daemon's whenever
    // the sender does not take the line.
    pid_t daemonPid = f.daemon;
    auto t0 = Clock::now();
    EXPECT_EQ(checkSystemStatus(f.ctx), c.result) << c.what;
    double took = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_EQ(f.ctx.iFinalError, c.finalError) << c.what;
    EXPECT_EQ(readWholeFile(f.lockPath()), lockContent(c.ours ? ::getpid() : daemonPid)) << c.what;
    // Let the daemon log what it read: a GRAB it should see is waited for.
    const std::string grab = "pipe GRAB lock=" + std::to_string(daemonPid);
    std::string events;
    // Polls every 50 ms, up to 10 s when GRAB should appear but only 0.2 s when it should not, so
    // a refused case stays quick.
    for (int i = 0; i < (c.grabSeen ? 200 : 4); ++i) {
      ::usleep(50 * 1000);
      events = f.events();
      if (events.find(grab) != std::string::npos) break;
    }
    EXPECT_EQ(events.find(grab) != std::string::npos, c.grabSeen)
        << c.what << "\n" << events;
    if (c.finalError == 164) {
      // The silent double must be waited out for the full two-second answerWaitSecs; 1.9 allows
      // for timer slack.
      EXPECT_GE(took, 1.9) << c.what;
    }
    if (c.result == 1) {
      EXPECT_LT(took, 20.0) << c.what;  // the answer ends the wait, not the time-out
    }
  }
}

TEST(CheckSystemStatus, DeferralEntryNamesTheDaemon) {
  HandoverFixture f;
  // The minutes appear in the deferral entry, and the daemon's pid is printed right-aligned in
  // eleven columns after "PROCID: ".
  f.ctx.settings.deferMinutes = 7;
  f.startDaemon(RxDaemonOptions::State::Receiving, RxDaemonOptions::OnGrab::Outgoing);
  EXPECT_EQ(checkSystemStatus(f.ctx), 0);
  EXPECT_EQ(f.ctx.iFinalError, 162);
  std::string status = readWholeFile(f.dir.file("status"));
  EXPECT_EQ(status.rfind("STATUS: DEFERRED 7 MINUTES FOR RECEIVING", 0), 0u) << status;
  char pid[16];
  std::snprintf(pid, sizeof pid, "%11d", static_cast<int>(f.daemon));
  EXPECT_NE(status.find(std::string("PROCID: ") + pid + " @ "), std::string::npos) << status;
}

// The lock path is a symlink to a victim file or a fifo. The sender must replace it with its own
// lock, not write through the link, and not block on the fifo. It must also not treat it as a
// daemon's lock, which the bound of 20 s, under the 30 s answer wait, shows.
TEST(CheckSystemStatus, PlantedLockIsNeitherFollowedNorWaitedOn) {
  struct Case {
    const char* what;
    bool fifo;
  } cases[] = {{"symlink", false}, {"fifo", true}};
  for (const auto& c : cases) {
    HandoverFixture f;
    std::string victim = f.dir.write("victim", "precious");
    if (c.fifo) ASSERT_EQ(::mkfifo(f.lockPath().c_str(), 0666), 0);
    else ASSERT_EQ(::symlink(victim.c_str(), f.lockPath().c_str()), 0);
    f.ctx.handover.answerWaitSecs = 30;
    auto t0 = Clock::now();
    EXPECT_EQ(checkSystemStatus(f.ctx), 1) << c.what;
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 20.0) << c.what;  // no daemon waited for
    EXPECT_EQ(readWholeFile(victim), "precious") << c.what;
    EXPECT_EQ(readWholeFile(f.lockPath()), lockContent(::getpid())) << c.what;
  }
}

TEST(CheckSystemStatus, ALockIsTheDaemonsOnlyWhenRootsOrAPortUsersOwn) {
  // The lock names a live process (this one); its file's owner decides
  // whether the line's state is read from the log, which says "receiving".
  struct Case {
    const char* what;
    uid_t lockOwner;
    uid_t portOwner;  // the port is 0600
    int code;
  } cases[] = {
      {"root's lock", 0, 0, 162},
      {"a user's lock, the port theirs", 65534, 65534, 162},
      {"planted by a user who may not open the port", 65534, 0, 161},
  };
  for (const auto& c : cases) {
    HandoverFixture f;
    int master = -1, slave = -1;
    char name[256] = {};
    // A pseudo-terminal stands in for the port, so its owner and mode 0600 can be set for each
    // case.
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::fchmod(slave, 0600);
    ::fchown(slave, c.portOwner, 0);
    f.ctx.settings.portPath = name;
    ::mkdir(f.ctx.home.c_str(), 0755);
    ::mkdir((f.ctx.home + "/tmp").c_str(), 0755);
    // The log says this process is receiving. A lock that counts as the daemon's therefore defers
    // the send with 162, while a planted one is refused with 161.
    f.dir.write("home/tmp/locks", rxRecord("RECEIVING INCOMING FAX", ::getpid()));
    ::chown(f.dir.write("lock/LCK..ttyT", lockContent(::getpid())).c_str(), c.lockOwner, c.lockOwner);
    EXPECT_EQ(checkSystemStatus(f.ctx), 0) << c.what;
    EXPECT_EQ(f.ctx.iFinalError, c.code) << c.what;
    std::string status = readWholeFile(f.dir.file("status"));
    EXPECT_EQ(status.find("DEFERRED") != std::string::npos, c.code == 162) << c.what;
    EXPECT_EQ(readWholeFile(f.lockPath()), lockContent(::getpid())) << c.what;  // a live lock stays
    ::close(master);
    ::close(slave);
  }
}

TEST(LockCountsAsDaemons, Decision) {
  // Root's lock always counts. A user's lock counts only when the second argument, whether that
  // user may open the port, is true.
  EXPECT_TRUE(lockCountsAsDaemons(0, false));
  EXPECT_TRUE(lockCountsAsDaemons(65534, true));
  EXPECT_FALSE(lockCountsAsDaemons(65534, false));
  // A uid with no passwd entry may open nothing, even a file everyone can open.
  EXPECT_FALSE(userMayOpen(4294960000u, "/dev/null"));  // no passwd entry
  EXPECT_TRUE(userMayOpen(65534, "/dev/null"));
  EXPECT_FALSE(userMayOpen(65534, "/etc/shadow"));
}

}  // namespace
