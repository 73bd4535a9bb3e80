#include "dispatch.h"

#include <gtest/gtest.h>

#include "spool_entry.h"
#include "spool_fixture.h"

namespace {

constexpr long NOW = 1800000000;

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
    g.clock.nowSecs = NOW;
    g.ctx.config.retryWaitSecs = 600;
    std::string q;
    for (const auto& l : c.lines) {
      q += l;
      g.dir.write("spool/" + jobOfLine(l), "run " + jobOfLine(l));
    }
    g.dir.write("spool/comment", "run comment");
    g.setQueue(q);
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
  EXPECT_EQ(f.queue(), first + qline(13, 1, 2, 3, 65534, NOW, "dup"));
  EXPECT_EQ(f.err(), "\nBEFORE: status=2, trycount = 2 ");
  ASSERT_EQ(f.launcher.started.size(), 1u);
  const JobStart& js = f.launcher.started[0];
  EXPECT_EQ(js.commandLine, "sendurant -x dup");  // the first line only, without its line feed
  EXPECT_EQ(js.uid, 65534u);
  EXPECT_EQ(js.userName, "nobody");
  EXPECT_EQ(js.productHome, f.home());
}

TEST_F(Dispatch, LastTryShowsAsDispatched) {
  f.setQueue(qline(2, 1, 2, 3, 0, NOW - 700, "j"));
  job("j");
  ASSERT_EQ(f.run({"-check", "all"}), 0);
  EXPECT_EQ(f.queue(), qline(13, 1, 3, 3, 0, NOW, "j"));
  EXPECT_EQ(f.err(), "\nBEFORE: status=12, trycount = 3 ");
}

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
      {"user sends all: others skipped", qline(1, 1, 0, 3, 2000, NOW - 10, "j"), {"-send", "all"}, 1000, 55, false},
      {"any user may check", qline(1, 1, 0, 3, 1, NOW - 600, "j"), {"-check", "all"}, 1000, 0, true},
      {"owner without a passwd entry", qline(1, 1, 0, 3, 4242, NOW - 600, "j"), {"-check", "all"}, 0, 56, false},
  };
  for (const auto& c : cases) {
    SpoolFixture g;
    g.clock.nowSecs = NOW;
    g.ctx.config.retryWaitSecs = 600;
    if (!c.queue.empty()) g.setQueue(c.queue);
    g.dir.write("spool/j", "run j");
    const std::string before = g.queue();
    EXPECT_EQ(g.run(c.words, c.caller), c.want) << c.name;
    EXPECT_EQ(g.launcher.started.size(), c.started ? 1u : 0u) << c.name;
    if (!c.started) {
      EXPECT_EQ(g.queue(), before) << c.name;
    }
  }
}

TEST_F(Dispatch, ModemBusyChangesNothing) {
  f.setQueue(qline(1, 1, 0, 3, 0, NOW - 700, "j"));
  job("j");
  f.dir.write("tmp/lock", "STATUS: IDLE\nSTATUS: RECEIVING FAX\n");
  EXPECT_EQ(f.run({"-send", "j"}), 50);
  EXPECT_TRUE(f.launcher.started.empty());
  EXPECT_EQ(f.queue(), qline(1, 1, 0, 3, 0, NOW - 700, "j"));
}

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

TEST_F(Dispatch, ARunningSenderIsNotStartedTwice) {
  f.setQueue(qline(6, 1, 1, 3, 0, NOW - 700, "j"));
  job("j");
  f.dir.write("send/status/j", "STATUS: INITIALIZE\nPROCID: 4321\n");
  f.inspector.live = {4321};
  EXPECT_EQ(f.run({"-check", "all"}), 55);
  f.inspector.live.clear();  // the sender died: the job is taken up again
  EXPECT_EQ(f.run({"-check", "all"}), 0);
  EXPECT_EQ(f.launcher.started.size(), 1u);
}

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
  const std::string sent = "STATUS: INITIALIZE @ 10:00\nPROCID: 4321\nSTATUS: SENT 002 of 002 Page(s) DURATION 00:01:10\n";
  struct Case {
    const char* name;
    std::string status;
    bool secondName;  // the status file has a second name
    bool startedAgain;
  } cases[] = {
      {"sent", sent, false, false},
      {"sent, then a line that is no entry", sent + "done\n", false, false},
      {"closing entry followed by a failure", sent + "STATUS: FAILED STATUS 151 DURATION 00:01:10\n", false, true},
      {"sent by an earlier run", sent + "PROCID: 4400\nSTATUS: INITIALIZE @ 10:05\n", false, true},
      {"no run recorded", "STATUS: SENT 002 of 002 Page(s)\n", false, true},
      {"a second name of some file", sent, true, true},
  };
  for (const auto& c : cases) {
    SpoolFixture g;
    g.clock.nowSecs = NOW;
    g.setQueue(qline(13, 1, 1, 3, 0, NOW - 700, "j"));
    g.dir.write("spool/j", "run j");
    g.dir.write("send/status/j", c.status);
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

TEST_F(Dispatch, OnlyTheOwnersOwnRunGetsTheCallersLocale) {
  f.ctx.callerEnv = {"TZ=Pacific/Chatham", "LANG=de_DE.UTF-8"};
  for (uid_t caller : {0u, 4242u}) {
    f.setQueue(qline(1, 1, 0, 3, 0, NOW - 700, "j"));
    job("j");
    f.launcher.started.clear();
    ASSERT_EQ(f.run({"-check", "all"}, caller), 0);
    ASSERT_EQ(f.launcher.started.size(), 1u);
    const JobStart& js = f.launcher.started[0];
    EXPECT_EQ(js.passEnv, caller == 0 ? f.ctx.callerEnv : std::vector<std::string>{}) << caller;
    EXPECT_EQ(js.uid, 0u);
    EXPECT_FALSE(js.groups.empty());
  }
}

}  // namespace
