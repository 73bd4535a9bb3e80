/*
 * Drives the spool commands end to end through SpoolFixture. The fixture runs a command's words as
 * a chosen caller uid against a scratch product home and exposes the queue file, the err and out
 * text, a fake clock and a fake process inspector. Each test builds queue lines with qline, runs
 * commands, and checks the exit code, the exact message bytes, the queue's new bytes, and which
 * job files remain under spool, send/data, send/log and send/status. Failures are forced with a
 * file-size limit, a directory standing where nqueue goes, and a clock that throws bad_alloc. The
 * BEFORE messages show qline's first field is the status and its third the try count.
 */
#include "spool/spool_commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <map>
#include <new>

#include "spool_fixture.h"
#include "spool/spool_messages.h"

namespace {

// Every line a test writes carries this time, so a line the command restamps with the fake clock's
// time stands out.
constexpr long T0 = 1700000000;

// Joins the kSpoolUsage pieces into the exact text that a usage refusal writes to err.
std::string usageText() {
  std::string text;
  for (const char* piece : kSpoolUsage) text += piece;
  return text;
}

TEST(SpoolAdd, WritesCommandFileAndAppendsAWaitingLine) {
  SpoolFixture f;
  f.ctx.config.retries = 4;
  // After -add come the command, a number, two names and the job name. The queued line holds the
  // two names in the reverse order and takes config.retries as its fourth field.
  ASSERT_EQ(f.run({"-add", "sendurant -x a17 -t 5551234", "7", "Bob", "Alice", "a17"}, 1000), 0);
  EXPECT_EQ(f.queue(), qline(1, 7, 0, 4, 1000, f.clock.nowSecs, "a17", "Alice", "Bob"));
  EXPECT_EQ(readWholeFile(f.dir.file("spool/a17")), "sendurant -x a17 -t 5551234");  // no line feed added
  struct stat st {};
  ASSERT_EQ(::stat(f.dir.file("spool/a17").c_str(), &st), 0);
  // The command file is created 0600 and the queue 0644. No nqueue is left once the rewrite ends.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(f.dir.file("spool/queue").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(f.exists("spool/nqueue"));
}

TEST(SpoolAdd, RewriteDropsRemovedJobsAndKeepsEverythingElse) {
  SpoolFixture f;
  const std::string comment = "# kept as it is\n";
  const std::string malformed = "this line is no job line\n";
  // The rewrite drops the status-0 line and keeps comments, malformed lines and the final
  // unterminated line. That last line gains a line feed before the new job is appended.
  f.setQueue(qline(1, 1, 0, 3, 0, T0, "one") + qline(0, 1, 0, 3, 0, T0, "gone") + comment + malformed +
             qline(7, 1, 1, 3, 0, T0, "two") + "01\t01\t00\t03\t00\t5\tA\tB\tnolf");
  ASSERT_EQ(f.run({"-add", "cmd", "x", "", "", "new"}), 0);
  // The non-numeric word x gives 0 in the second field, and the empty names become Undefined.
  EXPECT_EQ(f.queue(), qline(1, 1, 0, 3, 0, T0, "one") + comment + malformed + qline(7, 1, 1, 3, 0, T0, "two") +
                           "01\t01\t00\t03\t00\t5\tA\tB\tnolf\n" +
                           qline(1, 0, 0, 3, 0, f.clock.nowSecs, "new", "Undefined", "Undefined"));
}

TEST(SpoolAdd, NamesCannotInjectALine) {
  SpoolFixture f;
  ASSERT_EQ(f.run({"-add", "cmd", "1", "to\tname", "x\n1\t1\t0\t5\t0\t0\tA", "j"}, 1000), 0);
  std::string q = f.queue();
  // One line feed and exactly eight tabs show the names were flattened into their own fields
  // instead of starting a second job line.
  EXPECT_EQ(std::count(q.begin(), q.end(), '\n'), 1);
  EXPECT_EQ(std::count(q.begin(), q.end(), '\t'), 8);
  EXPECT_EQ(q, qline(1, 1, 0, 3, 1000, f.clock.nowSecs, "j", "x 1 1 0 5 0 0 A", "to name"));
}

TEST(SpoolAdd, Refusals) {
  struct Case {
    std::string job;
    uid_t caller;
    int want;
  } cases[] = {
      {"a/b", 1000, 1}, {"..", 1000, 1}, {"", 1000, 1}, {"a b", 1000, 1}, {"queue", 0, 1},
      {"lock", 0, 1},   {std::string(256, 'x'), 1000, 1},
      {"theirs", 1000, 1},  // another user's live job of that name
  };
  // A bad name, a reserved spool file and another user's live job each give exit 1 with the same
  // create message. Neither the queue nor the other user's command file is touched.
  for (const auto& c : cases) {
    SpoolFixture f;
    const std::string before = qline(1, 1, 0, 3, 2000, T0, "theirs");
    f.setQueue(before);
    f.dir.write("spool/theirs", "their command");
    EXPECT_EQ(f.run({"-add", "evil", "1", "t", "f", c.job}, c.caller), c.want) << c.job;
    EXPECT_EQ(f.err(), "\nvlspool: Failed! Can't create " + f.home() + "/spool/" + c.job + "\n");
    EXPECT_EQ(f.queue(), before);
    EXPECT_EQ(readWholeFile(f.dir.file("spool/theirs")), "their command");
  }
}

TEST(SpoolAdd, SameNameAgainFromItsOwnerOrRoot) {
  // A live job's owner, or root, may queue the same name again, which appends a second line.
  // Anyone may reuse the name of a status-0 line, and that old line is dropped by the rewrite.
  for (uid_t caller : {1000u, 0u}) {
    SpoolFixture f;
    f.setQueue(qline(1, 1, 0, 3, 1000, T0, "mine") + qline(0, 1, 0, 3, 2000, T0, "old"));
    ASSERT_EQ(f.run({"-add", "second", "2", "t", "f", "mine"}, caller), 0);
    ASSERT_EQ(f.run({"-add", "third", "2", "t", "f", "old"}, 1000), 0);  // a removed job's name is free
    EXPECT_EQ(f.queue(), qline(1, 1, 0, 3, 1000, T0, "mine") +
                             qline(1, 2, 0, 3, caller, f.clock.nowSecs, "mine", "f", "t") +
                             qline(1, 2, 0, 3, 1000, f.clock.nowSecs, "old", "f", "t"));
  }
}

TEST(SpoolAdd, QueueMissingBesideANewCopyIsNotStartedAfresh) {
  SpoolFixture f;
  f.dir.write("spool/nqueue", qline(1, 1, 0, 3, 0, T0, "saved"));
  // With only nqueue present, -add exits 5 and creates neither a queue nor the command file, so
  // the saved copy stays the only queue data.
  EXPECT_EQ(f.run({"-add", "cmd", "1", "t", "f", "j"}), 5);
  EXPECT_EQ(f.err(), "\nvlspool: Can't open the spool file!\n");
  EXPECT_FALSE(f.exists("spool/queue"));
  EXPECT_FALSE(f.exists("spool/j"));
}

TEST(SpoolAdd, NewCopyThatCannotBeMadeLeavesEverything) {
  SpoolFixture f;
  const std::string before = qline(1, 1, 0, 3, 0, T0, "one");
  f.setQueue(before);
  ::mkdir(f.dir.file("spool/nqueue").c_str(), 0755);  // the new copy cannot be created
  EXPECT_EQ(f.run({"-add", "cmd", "1", "t", "f", "j"}), 6);
  EXPECT_EQ(f.err(), "\nCan't open the new spool file!\n\nvlspool: Can't write " + f.home() + "/spool/nqueue (Is a directory)!\n");
  EXPECT_EQ(f.queue(), before);
  EXPECT_FALSE(f.exists("spool/j"));
  // Neither the job's command file nor a file named new command is left behind.
  EXPECT_FALSE(f.exists("spool/new command"));
}

// Runs out of memory the moment it is asked the time, which -add does once
// its new command file is written.
class ClockWithoutMemory : public FakeClock {
 public:
  long now() override { throw std::bad_alloc(); }
};

TEST(SpoolAdd, RunningOutOfMemoryEndsTheRunWithNothingChanged) {
  SpoolFixture f;
  ClockWithoutMemory clock;
  f.ctx.clock = &clock;
  f.guarded = true;
  const std::string before = qline(1, 1, 0, 3, 0, T0, "one");
  f.setQueue(before);
  // The command file is already written when the clock throws. The run still ends with 2 and the
  // out-of-memory message, and no file remains.
  EXPECT_EQ(f.run({"-add", "cmd", "1", "t", "f", "j"}), 2);
  EXPECT_EQ(f.err(), "\nvlspool: Can't allocate memory for spool job entry!\n");
  EXPECT_EQ(f.queue(), before);
  EXPECT_FALSE(f.exists("spool/j"));
  EXPECT_FALSE(f.exists("spool/new command"));
  EXPECT_FALSE(f.exists("spool/nqueue"));
}

TEST(SpoolDelete, MessagesPerNameAndFilesOfTheJob) {
  SpoolFixture f;
  f.setQueue(qline(1, 1, 0, 3, 0, T0, "b") + qline(0, 1, 0, 3, 0, T0, "z") + qline(1, 1, 0, 3, 0, T0, "c") +
             qline(2, 1, 0, 3, 0, T0, "b"));
  for (const char* d : {"spool", "send/data", "send/log", "send/status"}) {
    f.dir.write(std::string(d) + "/b", "x");
    f.dir.write(std::string(d) + "/c", "x");
  }
  // Each name gets its own message. a is not found; b prints FOUND IT once for each of its two
  // lines, and its files leave all four directories. The status-0 z line also goes from the queue.
  ASSERT_EQ(f.run({"-del", "a", "b"}), 0);
  EXPECT_EQ(f.err(), "\nNot found!\nFOUND IT...\nFOUND IT...");
  EXPECT_EQ(f.queue(), qline(1, 1, 0, 3, 0, T0, "c"));
  for (const char* d : {"spool", "send/data", "send/log", "send/status"}) {
    EXPECT_FALSE(f.exists(std::string(d) + "/b")) << d;
    EXPECT_TRUE(f.exists(std::string(d) + "/c")) << d;
  }
}

TEST(SpoolDelete, OnlyTheOwnerOrRoot) {
  SpoolFixture f;
  const std::string before = qline(1, 1, 0, 3, 1000, T0, "mine") + qline(1, 1, 0, 3, 2000, T0, "theirs");
  f.setQueue(before);
  f.dir.write("send/data/theirs", "x");
  // One name that belongs to another user refuses the whole command with 13 before anything
  // changes, even though the caller's own job is named first.
  EXPECT_EQ(f.run({"-del", "mine", "theirs"}, 1000), 13);
  EXPECT_EQ(f.err(), "\nvlspool: Job# theirs belongs to another user - no change!\n");
  EXPECT_EQ(f.queue(), before);
  EXPECT_TRUE(f.exists("send/data/theirs"));
  EXPECT_EQ(f.run({"-del", "mine"}, 1000), 0);
  EXPECT_EQ(f.queue(), qline(1, 1, 0, 3, 2000, T0, "theirs"));
}

TEST(SpoolDelete, WithoutALineAUserRemovesOnlyTheirOwnFiles) {
  SpoolFixture f;
  f.setQueue("");
  std::string mine = f.dir.write("send/data/loose", "x");
  f.dir.write("send/log/loose", "x");
  ASSERT_EQ(::chown(mine.c_str(), 1000, 1000), 0);
  // With no queue line, a user removes only files they own, so root's log file stays. ../x is
  // reported as not found.
  ASSERT_EQ(f.run({"-del", "loose", "../x"}, 1000), 0);
  EXPECT_EQ(f.err(), "\nNot found!\nNot found!");
  EXPECT_FALSE(f.exists("send/data/loose"));
  EXPECT_TRUE(f.exists("send/log/loose"));  // root's file stays
}

// A user queues a job named like other users' files, then deletes or purges
// it: only files of the job's owner go, whoever runs the command.
TEST(SpoolDelete, ASquattedNameRemovesOnlyTheOwnersFiles) {
  struct Case {
    std::vector<std::string> words;
    uid_t caller;
  } cases[] = {
      {{"-del", "victim"}, 1000},
      {{"-purge", "7"}, 1000},
      {{"-del", "victim"}, 0},
      {{"-purge", "7"}, 0},
  };
  for (const auto& c : cases) {
    SpoolFixture f;
    f.setQueue(qline(7, 1, 0, 3, 1000, T0, "victim"));
    f.dir.write("spool/victim", "cmd");
    std::string data = f.dir.write("send/data/victim", "theirs");
    ASSERT_EQ(::chown(data.c_str(), 2000, 2000), 0);
    f.dir.write("send/log/victim", "root's");
    std::string status = f.dir.write("send/status/victim", "mine");
    ASSERT_EQ(::chown(status.c_str(), 1000, 1000), 0);
    // The line names 1000 as the owner. Whoever runs the command, the command file and 1000's
    // status file go, while 2000's data file and root's log stay.
    ASSERT_EQ(f.run(c.words, c.caller), 0) << c.words[0] << " by " << c.caller;
    EXPECT_EQ(f.queue(), "") << c.words[0] << " by " << c.caller;
    EXPECT_FALSE(f.exists("spool/victim"));
    EXPECT_TRUE(f.exists("send/data/victim")) << c.words[0] << " by " << c.caller;
    EXPECT_TRUE(f.exists("send/log/victim")) << c.words[0] << " by " << c.caller;
    EXPECT_FALSE(f.exists("send/status/victim")) << c.words[0] << " by " << c.caller;
  }
}

TEST(SpoolAdd, AnotherUsersDataFileNamesTheirJob) {
  SpoolFixture f;
  f.setQueue("");
  std::string data = f.dir.write("send/data/theirs", "x");
  ASSERT_EQ(::chown(data.c_str(), 2000, 2000), 0);
  // A data file owned by another user claims the name, so -add by 1000 refuses with 1. That owner
  // may still queue the name, and anyone may queue a name with no such file.
  EXPECT_EQ(f.run({"-add", "cmd", "1", "t", "f", "theirs"}, 1000), 1);
  EXPECT_EQ(f.err(), "\nvlspool: Failed! Can't create " + f.home() + "/spool/theirs\n");
  EXPECT_EQ(f.queue(), "");
  EXPECT_EQ(f.run({"-add", "cmd", "1", "t", "f", "theirs"}, 2000), 0);  // its owner may
  EXPECT_EQ(f.run({"-add", "cmd", "1", "t", "f", "free"}, 1000), 0);    // as may anyone a free name
}

TEST(SpoolDelete, NoQueue) {
  SpoolFixture f;
  f.dir.write("send/data/j", "x");
  // Without a queue file, -del exits 5 and leaves the job's files in place.
  EXPECT_EQ(f.run({"-del", "j"}), 5);
  EXPECT_EQ(f.err(), "\nvlspool: Can't open the spool file!\n");
  EXPECT_TRUE(f.exists("send/data/j"));
}

TEST(SpoolStat, ChangesTheFirstLineOfTheJob) {
  struct Case {
    std::string line;  // the job's first line
    const char* newStatus;
    std::string want;
    const char* before;
  } cases[] = {
      {qline(1, 1, 3, 3, 0, T0, "j"), "1", qline(12, 1, 3, 3, 0, 1800000000, "j"), "\nBEFORE: status=1, trycount = 3 "},
      {qline(6, 1, 1, 3, 0, T0, "j"), "13", qline(6, 1, 1, 3, 0, 1800000000, "j"), "\nBEFORE: status=6, trycount = 1 "},
      {qline(13, 1, 1, 3, 0, T0, "j"), "7", qline(7, 1, 1, 3, 0, 1800000000, "j"), "\nBEFORE: status=13, trycount = 1 "},
      {qline(1, 1, 99, 200, 0, 5, "j"), "104", qline(104, 1, 99, 200, 0, 1800000000, "j"),
       "\nBEFORE: status=1, trycount = 99 "},
  };
  // Setting 1 on a line whose try count equals its fourth field stores 12. Setting 13 on a line at
  // 6 leaves 6. The other cases store the given status. Only the first line named j changes: it
  // takes the clock's time, and err shows the old status and try count.
  for (const auto& c : cases) {
    SpoolFixture f;
    const std::string other = qline(1, 1, 0, 3, 0, T0, "other");
    const std::string dup = qline(1, 1, 0, 3, 0, T0, "j");
    f.setQueue(other + c.line + dup);
    ASSERT_EQ(f.run({"-stat", "j", c.newStatus, "+"}), 0);
    EXPECT_EQ(f.queue(), other + c.want + dup);  // the duplicate and its neighbour stay byte for byte
    EXPECT_EQ(f.err(), c.before);
  }
}

TEST(SpoolStatAndTries, Refusals) {
  struct Case {
    std::vector<std::string> words;
    uid_t caller;
    int want;
    std::string err;
  } cases[] = {
      {{"-stat", "nojob", "7"}, 0, 1, "\nvlspool: Can't find job# nojob - no change!"},
      {{"-tries", "nojob", "+"}, 0, 1, "\nvlspool: Can't find job# nojob - no change!"},
      {{"-stat", "theirs", "7"}, 1000, 13, "\nvlspool: Job# theirs belongs to another user - no change!\n"},
      {{"-tries", "theirs", "0"}, 1000, 13, "\nvlspool: Job# theirs belongs to another user - no change!\n"},
      {{"-stat", "# c", "7"}, 0, 1, "\nvlspool: Can't find job# # c - no change!"},
      // A number that does not fit, or no number: usage, nothing changed.
      {{"-stat", "theirs", "99999999999"}, 2000, 1, usageText()},
      {{"-stat", "theirs", "x"}, 2000, 1, usageText()},
      {{"-tries", "theirs", "99999999999"}, 2000, 1, usageText()},
      {{"-tries", "theirs", "2x"}, 2000, 1, usageText()},
  };
  for (const auto& c : cases) {
    SpoolFixture f;
    const std::string before = qline(1, 1, 0, 3, 2000, T0, "theirs") + "# c\n";
    f.setQueue(before);
    // An unknown job gives exit 1, and a comment line is never taken as a job. Another user's job
    // gives 13. A number that overflows or carries trailing text gives 1 with the usage text. In
    // every case the queue stays byte for byte.
    EXPECT_EQ(f.run(c.words, c.caller), c.want) << c.words[0];
    EXPECT_EQ(f.err(), c.err);
    EXPECT_EQ(f.queue(), before);
  }
  SpoolFixture none;
  // Without a queue file, -stat exits 1 with its own message.
  EXPECT_EQ(none.run({"-stat", "j", "7"}), 1);
  EXPECT_EQ(none.err(), "\nCan't open the spool queue file!\n");
}

TEST(SpoolTries, OwnerChangesTheCountAndNotTheTime) {
  SpoolFixture f;
  f.setQueue(qline(12, 1, 3, 3, 1000, T0, "j"));
  // - lowers the try count by one and keeps status 12. 0 resets the count and returns the status
  // to 1. The time field stays T0 both times.
  ASSERT_EQ(f.run({"-tries", "j", "-"}, 1000), 0);
  EXPECT_EQ(f.queue(), qline(12, 1, 2, 3, 1000, T0, "j"));
  ASSERT_EQ(f.run({"-tries", "j", "0"}, 1000), 0);
  EXPECT_EQ(f.queue(), qline(1, 1, 0, 3, 1000, T0, "j"));
  EXPECT_EQ(f.err(), "");
}

TEST(SpoolList, CopiesTheQueue) {
  SpoolFixture f;
  // With no queue, -list exits 3. Otherwise any caller gets the queue copied to out unchanged,
  // including the comment and the unterminated last line.
  EXPECT_EQ(f.run({"-list", "all"}), 3);
  EXPECT_EQ(f.err(), "\nvlspool: Can't open spool queue (" + f.home() + "/spool/queue)!\n");
  const std::string q = qline(1, 1, 0, 3, 0, T0, "j") + "# comment\nno line feed";
  f.setQueue(q);
  EXPECT_EQ(f.run({"-list", "x"}, 4242), 0);
  EXPECT_EQ(f.out(), q);
}

TEST(SpoolPurge, SelectedStatusesOnly) {
  struct Case {
    std::vector<std::string> words;
    uid_t caller;
    std::vector<std::string> gone;       // jobs whose lines go
    bool dataGone;                       // their data files go too
  } cases[] = {
      {{"-purge", "none"}, 0, {"sent"}, true},  // no status given: 7
      {{"-purge", "-sponly", "12"}, 0, {"failed"}, false},
      {{"-purge", "12", "14", "3", "0"}, 0, {"failed", "nofile"}, true},  // 3 and 0 cannot be selected
      {{"-purge", "7", "12"}, 1000, {"sent"}, true},  // a user's own jobs only
  };
  // Only statuses 7, 12 and 14 are purged, and 3 and 0 are ignored. A word that is not a number
  // selects 7. -sponly removes lines and command files but keeps the data files. A user purges
  // only their own jobs.
  for (const auto& c : cases) {
    SpoolFixture f;
    std::map<std::string, std::string> lines = {
        {"sent", qline(7, 1, 1, 3, 1000, T0, "sent")},       {"failed", qline(12, 1, 3, 3, 2000, T0, "failed")},
        {"nofile", qline(14, 1, 0, 3, 0, T0, "nofile")},     {"busy", qline(3, 1, 1, 3, 0, T0, "busy")},
        {"removed", qline(0, 1, 1, 3, 0, T0, "removed")},
    };
    std::string all;
    for (const char* j : {"sent", "failed", "nofile", "busy", "removed"}) {
      all += lines[j];
      f.dir.write(std::string("spool/") + j, "cmd");
      // Each data file belongs to its job's owner, as the sender demands.
      std::string data = f.dir.write(std::string("send/data/") + j, "data");
      // Each data file is chowned to the uid in its line, so a removal restricted to the owner's
      // files can still take it.
      uid_t owner = static_cast<uid_t>(parseSpoolEntry(lines[j])->uid);
      ASSERT_EQ(::chown(data.c_str(), owner, owner), 0);
    }
    f.setQueue(all);
    ASSERT_EQ(f.run(c.words, c.caller), 0);
    std::string want;
    for (const char* j : {"sent", "failed", "nofile", "busy", "removed"}) {
      bool gone = std::find(c.gone.begin(), c.gone.end(), j) != c.gone.end();
      if (!gone) want += lines[j];
      EXPECT_EQ(f.exists(std::string("spool/") + j), !gone) << j;
      EXPECT_EQ(f.exists(std::string("send/data/") + j), !(gone && c.dataGone)) << j;
    }
    EXPECT_EQ(f.queue(), want);
  }
}

TEST(SpoolPurge, NoQueue) {
  SpoolFixture f;
  // Without a queue file, -purge exits 1 and names the queue it could not open.
  EXPECT_EQ(f.run({"-purge", "7"}), 1);
  EXPECT_EQ(f.err(), "\nvlspool: failed - can't open " + f.home() + "/spool/queue\n");
}

TEST(SpoolKill, OnlyALiveSenderOfTheJobForItsOwnerOrRoot) {
  const std::string sorry = "Sorry! No permission to kill this fax!";
  const std::string notOwner =
      "Sorry: Only the originator of this fax or the\n       superuser can kill this fax transmission.";
  struct Case {
    const char* name;
    std::string job, pid;
    uid_t caller;
    int want;
    std::string out;
    bool signalled;
  } cases[] = {
      {"root, live sender", "j", "4321", 0, 0, "", true},
      {"owner by queue line", "j", "4321", 1000, 0, "", true},
      {"other user", "j", "4321", 2000, 13, notOwner, false},
      {"pid of an earlier run", "j", "1111", 0, 1, sorry, false},
      {"pid not a sender", "j", "5555", 0, 1, sorry, false},  // on the last PROCID line, but not live
      {"pid with text", "j", "4321x", 0, 1, sorry, false},
      {"no status file", "k", "4321", 0, 1, sorry, false},
      {"name leaves the directory", "../j", "4321", 0, 1, sorry, false},
  };
  for (const auto& c : cases) {
    SpoolFixture f;
    f.setQueue(qline(6, 1, 1, 3, 1000, T0, "j"));
    // Only the 5555 case ends its status file with PROCID 5555. Every other case ends with 4321,
    // the one pid the fake inspector reports live.
    std::string last = c.pid == "5555" ? "5555" : "4321";
    f.dir.write("send/status/j", "STATUS: INITIALIZE\nPROCID: 1111\nSTATUS: x\nPROCID: " + last + "\n");
    f.inspector.live = {4321};
    // Signalling needs root or the line's owner; any other caller gets 13 and a message. The pid
    // must equal the last PROCID exactly and be live, and the job name must reach an existing
    // status file. Every other miss exits 1 with the same sorry text on out.
    EXPECT_EQ(f.run({"-kill", c.job, c.pid}, c.caller), c.want) << c.name;
    EXPECT_EQ(f.out(), c.out) << c.name;
    EXPECT_EQ(!f.inspector.signalled.empty(), c.signalled) << c.name;
  }
}

TEST(SpoolCommands, WordsAndUsage) {
  struct Case {
    const char* word;
    int command;
  } cases[] = {
      {"-add", CMD_ADD},     {"-del", CMD_DEL},     {"-rejuv", CMD_REJUV}, {"-stat", CMD_STAT},
      {"-stop", CMD_STOP},   {"-start", CMD_START}, {"-retry", CMD_RETRY}, {"-list", CMD_LIST},
      {"-check", CMD_CHECK}, {"-tries", CMD_TRIES}, {"-kill", CMD_KILL},   {"-purge", CMD_PURGE},
      {"-send", CMD_SEND},   {"xlist", CMD_LIST},   {"list", CMD_ADD},     {"-s", CMD_ADD},
      {"-LIST", CMD_ADD},    {"", CMD_ADD},         {"-stats", CMD_ADD},
  };
  // Whole words are matched case-sensitively, so list, -s, -LIST, -stats and the empty word all
  // fall to add. xlist maps to list.
  for (const auto& c : cases) EXPECT_EQ(findCommand(c.word), c.command) << c.word;

  SpoolFixture f;
  // The usage text covers -kill but never mentions purge.
  EXPECT_EQ(f.run({"-stat", "j"}), 1);  // too few words: usage, nothing read beyond them
  std::string usage = f.err();
  EXPECT_EQ(usage.substr(0, 16), "\nvlspool usage: ");
  EXPECT_NE(usage.find("\n\tKill transmission:\tvlspool -kill job# procid\n"), std::string::npos);
  EXPECT_EQ(usage.find("purge"), std::string::npos);
  // An unrecognised first word is run as -add, so it needs five more words and queues the last one
  // as the job.
  EXPECT_EQ(f.run({"weird", "cmd", "1", "t", "f"}), 1);  // an add needs five words after the command
  EXPECT_EQ(f.run({"weird", "cmd", "1", "t", "f", "fifth"}), 0);
  EXPECT_NE(f.queue().find("\tfifth\n"), std::string::npos);
  // These four commands, given one word, exit 0.
  for (const char* w : {"-rejuv", "-stop", "-start", "-retry"}) EXPECT_EQ(f.run({w, "x"}), 0);
}

/// A queue of over 4 KiB: job "j" first, job "far" last.
std::string bigQueue() {
  // One hundred filler lines put far past the 4096-byte limit used below, while j stays within it.
  std::string q = qline(1, 1, 0, 3, 1000, T0, "j");
  for (int i = 0; i < 100; ++i) q += qline(1, 1, 0, 3, 0, T0, "filler" + std::to_string(i));
  return q + qline(1, 1, 0, 3, 1000, T0, "far");
}

TEST(SpoolStatAndTries, WithoutRoomForANewCopyTheLineChangesInPlace) {
  struct Case {
    std::vector<std::string> words;
    int want;
    std::string newFirst, newLast;  // the queue's first and last line after the run
    const char* err;                // with %s for the file that could not be written
  } cases[] = {
      {{"-stat", "j", "7"}, 0, qline(7, 1, 0, 3, 1000, 1800000000, "j"), qline(1, 1, 0, 3, 1000, T0, "far"),
       "\nBEFORE: status=1, trycount = 0 "},
      {{"-tries", "j", "2"}, 0, qline(1, 1, 2, 3, 1000, T0, "j"), qline(1, 1, 0, 3, 1000, T0, "far"), ""},
      // A line that would change its length needs the new copy.
      {{"-stat", "j", "100"}, 1, qline(1, 1, 0, 3, 1000, T0, "j"), qline(1, 1, 0, 3, 1000, T0, "far"),
       "\nCan't open the spool queue file!\n\nvlspool: Can't write %s/spool/nqueue (File too large)!\n"},
      // A line the limit keeps out of reach stays as it was, and says why.
      {{"-stat", "far", "7"}, 1, qline(1, 1, 0, 3, 1000, T0, "j"), qline(1, 1, 0, 3, 1000, T0, "far"),
       "\nCan't open the spool queue file!\n\nvlspool: Can't write %s/spool/queue (File too large)!\n"},
  };
  // Under the limit, an edit that keeps the line's length is written into the queue in place, so
  // -stat 7 and -tries 2 succeed. Status 100 lengthens the line and needs nqueue, which the limit
  // stops. far lies past the limit, so writing even in place fails.
  for (const auto& c : cases) {
    SpoolFixture f;
    const std::string before = bigQueue();
    f.setQueue(before);
    int got;
    {
      // The limit's scope ends before the results are read back.
      FileSizeLimit limit(4096);
      got = f.run(c.words, 1000);
    }
    EXPECT_EQ(got, c.want) << c.words[0] << " " << c.words[1];
    char err[512];
    std::snprintf(err, sizeof err, c.err, f.home().c_str());
    EXPECT_EQ(f.err(), err);
    std::string q = f.queue();
    // An in-place write keeps the queue's size, and every byte between the first and last lines
    // must match the original.
    ASSERT_EQ(q.size(), before.size());
    EXPECT_EQ(q.substr(0, c.newFirst.size()), c.newFirst);
    EXPECT_EQ(q.substr(q.size() - c.newLast.size()), c.newLast);
    EXPECT_EQ(q.substr(c.newFirst.size(), q.size() - c.newFirst.size() - c.newLast.size()),
              before.substr(c.newFirst.size(), before.size() - c.newFirst.size() - c.newLast.size()));
    EXPECT_FALSE(f.exists("spool/nqueue"));
  }
}

TEST(SpoolCommands, AFailedWriteTellsItsCauseAndNoChange) {
  struct Case {
    std::vector<std::string> words;
    int want;
    const char* err;  // with %s for the product home
  } cases[] = {
      {{"-add", "cmd", "1", "t", "f", "new"}, 6,
       "\nCan't open the new spool file!\n\nvlspool: Can't write %s/spool/nqueue (File too large)!\n"},
      // Neither "FOUND IT..." for a line still there; "Not found!" stays true.
      {{"-del", "nojob", "j"}, 6,
       "\nNot found!\nCan't open the new spool file!\n\nvlspool: Can't write %s/spool/nqueue (File too large)!\n"},
      {{"-purge", "7"}, 1,
       "\nvlspool: failed - can't open %s/spool/nqueue\n\nvlspool: Can't write %s/spool/nqueue (File too large)!\n"},
  };
  for (const auto& c : cases) {
    SpoolFixture f;
    std::string before = bigQueue();
    // More lines make every rewrite of nqueue exceed the limit.
    for (int i = 0; i < 30; ++i) before += qline(1, 1, 0, 3, 0, T0, "more" + std::to_string(i));
    f.setQueue(before);
    int got;
    {
      FileSizeLimit limit(4096);
      got = f.run(c.words);
    }
    EXPECT_EQ(got, c.want) << c.words[0];
    char err[1024];
    std::snprintf(err, sizeof err, c.err, f.home().c_str(), f.home().c_str());
    EXPECT_EQ(f.err(), err);
    // Each failed rewrite leaves the queue unchanged with no nqueue or new file behind. -del still
    // reports nojob as not found but prints no FOUND IT for j.
    EXPECT_EQ(f.queue(), before);
    EXPECT_FALSE(f.exists("spool/nqueue"));
    EXPECT_FALSE(f.exists("spool/new"));
  }
}

TEST(SpoolAdd, AJobWithoutTriesIsQueuedAndToldNeverToStart) {
  struct Case {
    int retries;
    std::string addErr, checkErr;  // with %s for the product home
    int checkResult;
  } cases[] = {
      {0, "\nvlspool: No Retries above 0 in %s/config - job# j is queued but will never be started!\n",
       "\nvlspool: Job# j was queued with no tries (no Retries above 0 in %s/config) - it is never started!\n", 55},
      {-2, "\nvlspool: No Retries above 0 in %s/config - job# j is queued but will never be started!\n",
       "\nvlspool: Job# j was queued with no tries (no Retries above 0 in %s/config) - it is never started!\n", 55},
      {3, "", "\nBEFORE: status=1, trycount = 1 ", 0},
  };
  // A retries setting of 0 or below still queues the job and warns. A later -check of it exits 55
  // with an explanation, and -check all exits 55 without a message. With 3 retries, -check prints
  // the BEFORE line and returns 0.
  for (const auto& c : cases) {
    SpoolFixture f;
    f.ctx.config.retries = c.retries;
    char want[512];
    ASSERT_EQ(f.run({"-add", "cmd", "1", "t", "f", "j"}, 0), 0);
    std::snprintf(want, sizeof want, c.addErr.c_str(), f.home().c_str());
    EXPECT_EQ(f.err(), want) << c.retries;
    EXPECT_EQ(f.run({"-check", "j"}, 0), c.checkResult);
    std::snprintf(want, sizeof want, c.checkErr.c_str(), f.home().c_str());
    EXPECT_EQ(f.err(), want) << c.retries;
    if (c.retries <= 0) {
      EXPECT_EQ(f.run({"-check", "all"}, 0), 55);
      EXPECT_EQ(f.err(), "") << "only a named job is explained";
    }
  }
}

}  // namespace
