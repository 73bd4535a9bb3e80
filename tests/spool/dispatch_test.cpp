/*
 * Tests the spool dispatcher through SpoolFixture, which supplies a directory, a settable clock, a
 * queue file, a recording launcher and a process inspector. A run reads the queue lines made by
 * qline, picks one due job, rewrites its line, then starts the first line of its command file
 * under the owner's uid. The tests fix the choice order and the result code of each outcome. They
 * also fix whose jobs a non-root caller may start, and how a job whose sender may still run or
 * whose report was lost is handled. Finally they check that nothing is reported done when the
 * queue cannot be rewritten. modemBusyResult is tested alone against lock-file contents.
 */
#include "spool/dispatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "spool/spool_entry.h"
#include "spool_fixture.h"

namespace {

// The fixed clock. Queue times are written relative to it: NOW - 700 and NOW - 600 meet the 600 s
// retry wait set below, and NOW - 10 does not.
constexpr long NOW = 1800000000;

// The first line that begins exactly with "STATUS: RECEIVING" or "STATUS: SENDING" decides: 50 for
// receiving, 51 for sending, 0 when no line does. "STATUS: SEND" does not count, nor does a line
// with other text before STATUS, however long that line is. A last line without a line feed still
// counts.
TEST(ModemBusy, FirstLineThatTellsDecides) {
  struct Case {
    std::string content;
    int want;
  } cases[] = {
      {"", 0},
      {"STATUS: RECEIVING FAX @ 10:00\n", 50},
      {"idle\nother\nSTATUS: SENDING OUTGOING FAX(ES) @ 10:01\n", 51},
      {"STATUS: RECEIVING\nSTATUS: SENDING\n", 50},
      {"STATUS: SEND\n", 0},
      {"xx STATUS: SENDING\n", 0},
      {std::string(1000, 'a') + "STATUS: SENDING" + std::string(1000, 'b') + "\n", 0},
      {"STATUS: SENDING", 51},  // no line feed at the end
  };
  for (const auto& c : cases) EXPECT_EQ(modemBusyResult(c.content), c.want) << c.content.substr(0, 40);
}

/// Sets the fixture's clock to NOW and its retry interval to 600 s, and
/// queues `lines` with a command file "run <job>" for each (the job "empty"
/// has an empty one). Returns the queue.
std::string queueJobs(SpoolFixture& g, const std::vector<std::string>& lines) {
  g.clock.nowSecs = NOW;
  g.ctx.config.retryWaitSecs = 600;
  std::string q;
  for (const auto& l : lines) {
    q += l;
    // A line that parseSpoolEntry rejects, such as a comment or garbage, gives an empty job name.
    auto e = parseSpoolEntry(l);
    const std::string job = e ? e->job : std::string();
    // The job named "empty" gets an empty command file, which the dispatcher reports and passes
    // over. Every other job gets "run <job>", which the tests read back from the launcher to see
    // which job was started.
    g.dir.write("spool/" + job, job == "empty" ? "" : "run " + job);
  }
  g.setQueue(q);
  return q;
}

// Gives each test one SpoolFixture with the clock at NOW and a 600 s retry wait. job writes a
// command file, and startedLines lists the command lines handed to the launcher, in the order they
// were started.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    f.clock.nowSecs = NOW;
    f.ctx.config.retryWaitSecs = 600;
  }
  void job(const std::string& name, const std::string& command = "run") {
    f.dir.write("spool/" + name, command);
  }
  std::vector<std::string> startedLines() const {
    std::vector<std::string> v;
    for (const auto& s : f.launcher.started) v.push_back(s.commandLine);
    return v;
  }
  SpoolFixture f;
};

// Each case expects exactly one start. A lower priority wins (p3 over p5, p99 over p100), then
// fewer tries (t0 over t2), then the name (a over b). These lines are skipped: status 7, 12 or 14;
// tries equal to their maximum; a maximum of 0; comments and garbage. A line in 13 or 6 past the
// wait is taken up again.
TEST_F(Dispatch, ChoosesByPriorityThenTriesThenName) {
  struct Case {
    std::vector<std::string> lines;
    std::string chosen;
  } cases[] = {
      {{qline(1, 5, 0, 3, 0, NOW - 700, "p5"), qline(1, 3, 0, 3, 0, NOW - 700, "p3")}, "p3"},
      {{qline(2, 4, 2, 3, 0, NOW - 700, "t2"), qline(2, 4, 0, 3, 0, NOW - 700, "t0")}, "t0"},
      {{qline(1, 100, 0, 3, 0, NOW - 700, "p100"), qline(1, 99, 0, 3, 0, NOW - 700, "p99")}, "p99"},
      {{qline(1, 1, 0, 3, 0, NOW - 700, "b"), qline(1, 1, 0, 3, 0, NOW - 700, "a")}, "a"},
      {{qline(7, 0, 0, 3, 0, NOW - 700, "sent"), qline(12, 0, 0, 3, 0, NOW - 700, "failed"),
        qline(14, 0, 0, 3, 0, NOW - 700, "nofile"), qline(1, 0, 3, 3, 0, NOW - 700, "used"),
        qline(1, 0, 0, 0, 0, NOW - 700, "never"), qline(1, 9, 0, 3, 0, NOW - 700, "last")},
       "last"},
      {{qline(1, 0, 0, 3, 0, NOW - 10, "notdue"), qline(13, 5, 1, 3, 0, NOW - 700, "stale13")}, "stale13"},
      {{"# 01\t00\t00\t03\t00\t1\tA\tB\tcomment\n", "garbage\n", qline(6, 5, 1, 3, 0, NOW - 700, "stale6")},
       "stale6"},
  };
  for (const auto& c : cases) {
    SpoolFixture g;
    queueJobs(g, c.lines);
    // A command file for the job named on the comment line, so choosing that line would show up as
    // "run comment".
    g.dir.write("spool/comment", "run comment");
    ASSERT_EQ(g.run({"-check", "all"}), 0) << c.chosen;
    ASSERT_EQ(g.launcher.started.size(), 1u);
    EXPECT_EQ(g.launcher.started[0].commandLine, "run " + c.chosen);
    EXPECT_EQ(g.clock.slept, 2000);  // the pause after a start
  }
}

TEST_F(Dispatch, MarksTheChosenLineBeforeTheStart) {
  // Two lines of one name: the second is the one that is due and chosen; its
  // own uid runs the job and only it is marked.
  const std::string first = qline(7, 1, 1, 3, 0, NOW - 700, "dup");
  f.setQueue(first + qline(2, 1, 1, 3, 65534, NOW - 700, "dup"));
  job("dup", "sendurant -x dup\nsecond line");
  ASSERT_EQ(f.run({"-check", "all"}), 0);
  // Before the start, the chosen line becomes status 13 with one more try (1 to 2) and the time
  // NOW. The earlier line of the same name, in status 7, keeps its text.
  EXPECT_EQ(f.queue(), first + qline(13, 1, 2, 3, 65534, NOW, "dup"));
  // The BEFORE note gives the line's old status and its new try count.
  EXPECT_EQ(f.err(), "\nBEFORE: status=2, trycount = 2 ");
  ASSERT_EQ(f.launcher.started.size(), 1u);
  const JobStart& js = f.launcher.started[0];
  EXPECT_EQ(js.commandLine, "sendurant -x dup");  // the first line only, without its line feed
  EXPECT_EQ(js.uid, 65534u);
  EXPECT_EQ(js.userName, "nobody");
  EXPECT_EQ(js.productHome, f.home());
}

// On the last allowed try (2 of 3 becomes 3) the BEFORE note shows status 12, while the line
// written to the queue holds 13.
TEST_F(Dispatch, LastTryShowsAsDispatched) {
  f.setQueue(qline(2, 1, 2, 3, 0, NOW - 700, "j"));
  job("j");
  ASSERT_EQ(f.run({"-check", "all"}), 0);
  EXPECT_EQ(f.queue(), qline(13, 1, 3, 3, 0, NOW, "j"));
  EXPECT_EQ(f.err(), "\nBEFORE: status=12, trycount = 3 ");
}

// Each case uses a fresh fixture and checks the result, whether one job was started, and that a
// run starting nothing leaves the queue exactly as it was. -send ignores the retry wait, and
// -check does not. A named -check of a job not yet due gives 57, where an unnamed one gives 55. A
// user naming another's job gets 13, and an owner uid without a passwd entry gives 56.
TEST_F(Dispatch, Results) {
  struct Case {
    const char* name;
    std::string queue;
    std::vector<std::string> words;
    uid_t caller;
    int want;
    bool started;
  } cases[] = {
      {"no queue", "", {"-check", "all"}, 0, 0, false},
      {"nothing due", qline(1, 1, 0, 3, 0, NOW - 10, "j"), {"-check", "all"}, 0, 55, false},
      {"named job not due", qline(1, 1, 0, 3, 0, NOW - 10, "j"), {"-check", "j"}, 0, 57, false},
      {"send ignores the interval", qline(1, 1, 0, 3, 0, NOW - 10, "j"), {"-send", "j"}, 0, 0, true},
      {"send all", qline(1, 1, 0, 3, 0, NOW - 10, "j"), {"-send", "all"}, 0, 0, true},
      {"named job due", qline(1, 1, 0, 3, 0, NOW - 600, "j"), {"-check", "j"}, 0, 0, true},
      {"other name only", qline(1, 1, 0, 3, 0, NOW - 600, "j"), {"-check", "k"}, 0, 55, false},
      {"user sends own job", qline(1, 1, 0, 3, 1000, NOW - 10, "j"), {"-send", "j"}, 1000, 0, true},
      {"user sends another's job", qline(1, 1, 0, 3, 2000, NOW - 10, "j"), {"-send", "j"}, 1000, 13, false},
      {"user sends all: another's job is next", qline(1, 1, 0, 3, 1, NOW - 10, "j"), {"-send", "all"}, 1000, 55, false},
      {"user checks own job", qline(1, 1, 0, 3, 1000, NOW - 600, "j"), {"-check", "all"}, 1000, 0, true},
      {"user checks another's job", qline(1, 1, 0, 3, 1, NOW - 600, "j"), {"-check", "all"}, 1000, 55, false},
      {"user checks another's job by name", qline(1, 1, 0, 3, 1, NOW - 600, "j"), {"-check", "j"}, 1000, 13, false},
      {"owner without a passwd entry", qline(1, 1, 0, 3, 4242, NOW - 600, "j"), {"-check", "all"}, 0, 56, false},
  };
  for (const auto& c : cases) {
    SpoolFixture g;
    g.clock.nowSecs = NOW;
    g.ctx.config.retryWaitSecs = 600;
    // In the "no queue" case no queue file is written at all, and the run must still return 0.
    if (!c.queue.empty()) g.setQueue(c.queue);
    g.dir.write("spool/j", "run j");
    const std::string before = g.queue();
    EXPECT_EQ(g.run(c.words, c.caller), c.want) << c.name;
    EXPECT_EQ(g.launcher.started.size(), c.started ? 1u : 0u) << c.name;
    if (!c.started) {
      EXPECT_TRUE(g.queue() == before) << c.name;
    }
  }
}

// A job runs only in its owner's context or root's: a user's check or send
// starts the user's own job only when it is the one root's would start.
TEST_F(Dispatch, AUsersCheckStartsOnlyTheUsersOwnJobInQueueOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    uid_t caller;
    int want;
    std::string started;  // empty: none
  } cases[] = {
      {"own job is next", {qline(1, 1, 0, 3, 65534, NOW - 700, "theirs"), qline(1, 0, 0, 3, 1000, NOW - 700, "mine")},
       1000, 0, "mine"},
      {"another's job is next",
       {qline(1, 1, 0, 3, 65534, NOW - 700, "theirs"), qline(1, 5, 0, 3, 1000, NOW - 700, "mine")}, 1000, 55, ""},
      {"another's next job is not due",
       {qline(1, 1, 0, 3, 65534, NOW - 10, "theirs"), qline(1, 5, 0, 3, 1000, NOW - 700, "mine")}, 1000, 0, "mine"},
      {"another's next job has an empty command file",
       {qline(1, 1, 0, 3, 65534, NOW - 700, "empty"), qline(1, 5, 0, 3, 1000, NOW - 700, "mine")}, 1000, 0, "mine"},
      {"root starts anyone's", {qline(1, 1, 0, 3, 65534, NOW - 700, "theirs"), qline(1, 5, 0, 3, 1000, NOW - 700, "mine")},
       0, 0, "theirs"},
      {"a user's send keeps the order too",
       {qline(1, 1, 0, 3, 65534, NOW - 10, "theirs"), qline(1, 5, 0, 3, 1000, NOW - 10, "mine")}, 1000, 55, ""},
      {"a user's send, own job next",
       {qline(1, 5, 0, 3, 65534, NOW - 10, "theirs"), qline(1, 1, 0, 3, 1000, NOW - 10, "mine")}, 1000, 0, "mine"},
  };
  // A non-root caller gets its own job only when it is the job root's run would choose. Another's
  // job that is not yet due, or whose command file is empty, does not block it. Another's due job
  // ahead of it leaves nothing started, returns 55, and names that job in the message.
  for (const auto& c : cases) {
    SpoolFixture g;
    const std::string q = queueJobs(g, c.lines);
    // The mode comes from the case name: names containing "send" run -send and the rest run
    // -check.
    const bool send = std::string(c.name).find("send") != std::string::npos;
    EXPECT_EQ(g.run({send ? "-send" : "-check", "all"}, c.caller), c.want) << c.name;
    if (c.started.empty()) {
      EXPECT_TRUE(g.launcher.started.empty()) << c.name;
      EXPECT_EQ(g.queue(), q) << c.name;
      EXPECT_NE(g.err().find("Job# theirs of another user is next - left for its owner's or root's check!"),
                std::string::npos)
          << c.name;
    } else {
      ASSERT_EQ(g.launcher.started.size(), 1u) << c.name;
      EXPECT_EQ(g.launcher.started[0].commandLine, "run " + c.started) << c.name;
    }
  }
}

// The lock file's second line is the first deciding one, so even a -send returns 50, starts
// nothing and leaves the job's line as it was.
TEST_F(Dispatch, ModemBusyChangesNothing) {
  f.setQueue(qline(1, 1, 0, 3, 0, NOW - 700, "j"));
  job("j");
  f.dir.write("tmp/lock", "STATUS: IDLE\nSTATUS: RECEIVING FAX\n");
  EXPECT_EQ(f.run({"-send", "j"}), 50);
  EXPECT_TRUE(f.launcher.started.empty());
  EXPECT_EQ(f.queue(), qline(1, 1, 0, 3, 0, NOW - 700, "j"));
}

// A job without a command file is marked 14 with the time NOW and its tries unchanged. The run
// returns 53 and starts nothing, not even the due job k. The next run passes j over and starts k,
// whose command file holds just "run".
TEST_F(Dispatch, MissingCommandFileMarksTheJob) {
  f.setQueue(qline(1, 1, 0, 3, 0, NOW - 700, "j") + qline(1, 2, 0, 3, 0, NOW - 700, "k"));
  job("k");
  EXPECT_EQ(f.run({"-check", "all"}), 53);
  EXPECT_EQ(f.err(), "\nvlspool: Can't open fax xmission file " + f.home() +
                         "/spool/j!\n\nBEFORE: status=1, trycount = 0 ");
  EXPECT_EQ(f.queue(), qline(14, 1, 0, 3, 0, NOW, "j") + qline(1, 2, 0, 3, 0, NOW - 700, "k"));
  EXPECT_TRUE(f.launcher.started.empty());
  // Status 14 is never chosen again.
  EXPECT_EQ(f.run({"-check", "all"}), 0);
  EXPECT_EQ(startedLines(), std::vector<std::string>{"run"});
}

// An empty command file is reported, its job's line is left alone, and the run goes on to k. The
// BEFORE note is k's. When the empty job is the only one, the run returns 54 and the queue is
// untouched.
TEST_F(Dispatch, EmptyCommandFileLetsTheNextJobRun) {
  const std::string empty = qline(1, 1, 0, 3, 0, NOW - 700, "empty");
  f.setQueue(empty + qline(1, 2, 0, 3, 0, NOW - 700, "k"));
  job("empty", "");
  job("k", "run k");
  EXPECT_EQ(f.run({"-check", "all"}), 0);
  EXPECT_EQ(f.err(), "\nvlspool: Fax file " + f.home() + "/spool/empty is empty! \n\nBEFORE: status=1, trycount = 1 ");
  EXPECT_EQ(startedLines(), std::vector<std::string>{"run k"});
  EXPECT_EQ(f.queue(), empty + qline(13, 2, 1, 3, 0, NOW, "k"));

  SpoolFixture g;
  g.setQueue(empty);
  g.dir.write("spool/empty", "");
  EXPECT_EQ(g.run({"-check", "all"}), 54);
  EXPECT_EQ(g.queue(), empty);
}

// The status file names PROCID 4321 and the inspector reports that pid as live, so the line is
// left alone and the run returns 55. The inspector records the owner and dispatch time it was
// given for each check.
TEST_F(Dispatch, ARunningSenderIsNotStartedTwice) {
  f.setQueue(qline(6, 1, 1, 3, 0, NOW - 700, "j"));
  job("j");
  f.dir.write("send/status/j", "STATUS: INITIALIZE\nPROCID: 4321\n");
  f.inspector.live = {4321};
  EXPECT_EQ(f.run({"-check", "all"}), 55);
  // In status 6 the line holds the time of the sender's report, not of the
  // dispatch; in 13 it holds the dispatch's.
  ASSERT_EQ(f.inspector.runs.size(), 1u);
  EXPECT_EQ(f.inspector.runs[0].owner, 0u);
  // For status 6 the inspector gets a dispatch time of 0, while for 13 it gets the line's own
  // time.
  EXPECT_EQ(f.inspector.runs[0].dispatchedAt, 0);
  f.setQueue(qline(13, 1, 1, 3, 65534, NOW - 700, "j"));
  EXPECT_EQ(f.run({"-check", "all"}), 55);
  ASSERT_EQ(f.inspector.runs.size(), 2u);
  EXPECT_EQ(f.inspector.runs[1].owner, 65534u);
  EXPECT_EQ(f.inspector.runs[1].dispatchedAt, NOW - 700);
  f.inspector.live.clear();  // the sender died: the job is taken up again
  EXPECT_EQ(f.run({"-check", "all"}), 0);
  EXPECT_EQ(f.launcher.started.size(), 1u);
}

// A launcher failure returns kJobNotStarted and leaves the queue exactly as it was, so the try
// count is not raised, and the job is named in the message.
TEST_F(Dispatch, FailedStartNeitherCountsTheTryNorSucceeds) {
  const std::string waiting = qline(1, 1, 0, 3, 0, NOW - 700, "j");
  f.setQueue(waiting);
  job("j");
  f.launcher.fail = true;
  EXPECT_EQ(f.run({"-check", "all"}), kJobNotStarted);
  EXPECT_EQ(f.queue(), waiting);
  EXPECT_NE(f.err().find("\nvlspool: Can't start job j (no processes left) - try not counted!\n"), std::string::npos);
}

// A sender whose final report never reached the queue: what its status file
// says decides whether the job may be started again.
TEST_F(Dispatch, ALostReportOfASentFaxIsRecordedNotSentAgain) {
  // The status file of a finished run: an INITIALIZE entry, that run's PROCID, then a closing SENT
  // entry.
  const std::string sent = "STATUS: INITIALIZE @ 10:00\nPROCID: 4321\nSTATUS: SENT 002 of 002 Page(s) DURATION 00:01:10\n";
  const long dispatched = NOW - 700;
  struct Case {
    const char* name;
    std::string status;
    int jobStatus;
    long written;     // the status file's last change
    bool secondName;  // the status file has a second name
    bool startedAgain;
  } cases[] = {
      {"sent", sent, 13, dispatched + 90, false, false},
      {"sent in the second of the dispatch", sent, 13, dispatched, false, false},
      {"sent, then a line that is no entry", sent + "done\n", 13, dispatched + 90, false, false},
      {"closing entry followed by a failure", sent + "STATUS: FAILED STATUS 151 DURATION 00:01:10\n", 13,
       dispatched + 90, false, true},
      {"sent by an earlier run", sent + "PROCID: 4400\nSTATUS: INITIALIZE @ 10:05\n", 13, dispatched + 90, false,
       true},
      {"no run recorded", "STATUS: SENT 002 of 002 Page(s)\n", 13, dispatched + 90, false, true},
      {"a second name of some file", sent, 13, dispatched + 90, true, true},
      // Sent before and sent again: the new run has written nothing yet.
      {"a file wholly from a run before the dispatch", sent, 13, dispatched - 1, false, true},
      // In 6 the line's time is the sender's report, which may come after
      // its last entries: a dispatch time is not known.
      {"sending, report of 6 after the last entries", sent, 6, dispatched - 30, false, false},
  };
  // The job is marked 7 at NOW with result 55 and not started again when all of these hold: the
  // last entry is SENT, there is one PROCID, the file changed no earlier than the dispatch second,
  // and the file has one link. A later failure entry, a later run's PROCID, no PROCID, a second
  // link, or a change before the dispatch each let the job start again. In status 6 the time is
  // not compared, so a change 30 s before the line's time still counts.
  for (const auto& c : cases) {
    SpoolFixture g;
    g.clock.nowSecs = NOW;
    g.setQueue(qline(c.jobStatus, 1, 1, 3, 0, dispatched, "j"));
    g.dir.write("spool/j", "run j");
    const std::string path = g.dir.write("send/status/j", c.status);
    // Sets both access and modification time to the case's second, so the file's last change is
    // exact.
    const timespec times[2] = {{c.written, 0}, {c.written, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    if (c.secondName) ::link(g.dir.file("send/status/j").c_str(), g.dir.file("other").c_str());
    int rc = g.run({"-check", "all"});
    EXPECT_EQ(g.launcher.started.size(), c.startedAgain ? 1u : 0u) << c.name;
    if (!c.startedAgain) {
      EXPECT_EQ(rc, 55) << c.name;
      EXPECT_EQ(g.queue(), qline(7, 1, 1, 3, 0, NOW, "j")) << c.name;
      EXPECT_NE(g.err().find("Job# j was sent but its report was lost"), std::string::npos) << c.name;
    }
  }
}

TEST(DispatchWithoutRoom, NothingIsToldDoneThatWasNotWritten) {
  // Each queue is over 4 KiB, so no new copy of it fits under the limit.
  std::string filler;
  // 150 filler lines in status 7 are never chosen. With the due line in front, they push the queue
  // past 4096 bytes.
  for (int i = 0; i < 150; ++i) filler += qline(7, 9, 1, 3, 0, NOW - 700, "filler" + std::to_string(i));
  const std::string sent = "PROCID: 4321\nSTATUS: SENT 001 of 001 Page(s) DURATION 00:01:10\n";
  struct Case {
    const char* name;
    std::string job;       // the due job's line
    bool commandFile;      // whether its command file exists
    bool sentStatusFile;   // whether its status file tells a sent run
    int want;
  } cases[] = {
      {"dispatch mark", qline(1, 1, 0, 3, 0, NOW - 700, "j"), true, false, 1},
      {"missing command file", qline(1, 1, 0, 3, 0, NOW - 700, "j"), false, false, 53},
      {"lost report", qline(13, 1, 1, 3, 0, NOW - 700, "j"), true, true, 1},
  };
  // With the size limit in force no new queue copy can be written. Each case must then return with
  // the queue unchanged, nothing started, no BEFORE note, no lost-report message, and the
  // complaint about the queue file. The dispatch mark and the lost report return 1, and the
  // missing command file still returns 53.
  for (const auto& c : cases) {
    SpoolFixture g;
    g.clock.nowSecs = NOW;
    g.ctx.config.retryWaitSecs = 600;
    g.setQueue(c.job + filler);
    if (c.commandFile) g.dir.write("spool/j", "run j");
    if (c.sentStatusFile) {
      const std::string path = g.dir.write("send/status/j", sent);
      const timespec written[2] = {{NOW - 600, 0}, {NOW - 600, 0}};  // after the dispatch
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), written, 0), 0);
    }
    const std::string before = g.queue();
    int rc;
    {
      // The limit holds only inside this block, so reading the queue back afterwards is not
      // affected.
      FileSizeLimit limit(4096);
      rc = g.run({"-check", "all"});
    }
    EXPECT_EQ(rc, c.want) << c.name;
    EXPECT_TRUE(g.queue() == before) << c.name;
    EXPECT_TRUE(g.launcher.started.empty()) << c.name;
    EXPECT_EQ(g.err().find("BEFORE:"), std::string::npos) << c.name << ": " << g.err();
    EXPECT_EQ(g.err().find("was sent but its report was lost"), std::string::npos) << c.name << ": " << g.err();
    EXPECT_NE(g.err().find("Can't open the spool queue file!"), std::string::npos) << c.name << ": " << g.err();
  }
}

// The caller's environment entries reach the job only when root starts root's job or a user starts
// its own. Root starting another user's job passes none. Every start runs under the owner's uid
// with a non-empty group list.
TEST_F(Dispatch, OnlyTheOwnersOwnRunGetsTheCallersLocale) {
  f.ctx.callerEnv = {"TZ=Pacific/Chatham", "LANG=de_DE.UTF-8"};
  struct Case {
    uid_t caller, owner;
    bool passed;
  } cases[] = {{0, 0, true}, {0, 65534, false}, {65534, 65534, true}};
  for (const auto& c : cases) {
    f.setQueue(qline(1, 1, 0, 3, static_cast<int>(c.owner), NOW - 700, "j"));
    job("j");
    f.launcher.started.clear();
    ASSERT_EQ(f.run({"-check", "all"}, c.caller), 0);
    ASSERT_EQ(f.launcher.started.size(), 1u);
    const JobStart& js = f.launcher.started[0];
    EXPECT_EQ(js.passEnv, c.passed ? f.ctx.callerEnv : std::vector<std::string>{}) << c.caller << " " << c.owner;
    EXPECT_EQ(js.uid, c.owner);
    EXPECT_FALSE(js.groups.empty());
  }
}

}  // namespace
