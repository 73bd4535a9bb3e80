/*
 * Tests the checks that decide whether a process is the live sender of a queued job. Parsers read
 * the status file's last PROCID line and the /proc status, stat and fdinfo texts, and
 * mayBeSenderOf matches a real uid and start time against a SenderRun. ProcInspector is exercised
 * on real children: Holder forks a shell that keeps a file open on descriptor 7, and its
 * destructor kills and reaps that shell. readStatusFile never follows a symbolic link and keeps at
 * most kStatusTail bytes from the file's end, so the last PROCID is found however large the file
 * grows.
 */
#include "spool/process_identity.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "tests/support/test_dir.h"

namespace {

TEST(ProcessIdentity, LastProcIdLine) {
  struct Case {
    std::string content;
    std::optional<long> want;
  } cases[] = {
      {"STATUS: INITIALIZE\nPROCID: 42\n", 42},
      {"PROCID: 42\nSTATUS: x\nPROCID: 77\nSTATUS: y\n", 77},
      {"STATUS: DEFERRED 5 MINUTES FOR SENDING\tPROCID:          99 @ 10:00\n", std::nullopt},
      {"PROCID: 12x\n", std::nullopt},
      {"PROCID: 42\nPROCID: junk\n", std::nullopt},  // the last one counts, even when it is no number
      {"", std::nullopt},
      {"PROCID: 5", 5},
  };
  // Only the last line that starts with PROCID: counts. A PROCID inside another line is ignored. A
  // last line with trailing text or no number gives nullopt even when an earlier line held a
  // number. A final line without a line feed still parses.
  for (const auto& c : cases) EXPECT_EQ(lastProcId(c.content), c.want) << c.content;
}

TEST(ProcessIdentity, ProcFilesRead) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<long> uid, ticks, boot;
  } cases[] = {
      {"status", "Name:\tsendurant\nUid:\t4260\t0\t0\t0\nGid:\t4260\t4260\t4260\t4260\n", 4260, {}, {}},
      {"status, no uid", "Name:\tx\nUid:\tabc\t0\n", {}, {}, {}},
      {"stat", "77 (sendurant) S 1 77 77 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 123456 1000 10\n", {}, 123456, {}},
      // The command name is the caller's to choose: ") 1 2 3" must not shift the fields.
      {"stat, odd name", "77 (a) S 1 2 (b) S 1 77 77 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 99 1000 10\n", {}, 99, {}},
      {"stat, cut short", "77 (x) S 1 77 77 0\n", {}, {}, {}},
      {"system stat", "cpu  1 2 3\nintr 5\nctxt 9\nbtime 1765900000\nprocesses 12\n", {}, {}, 1765900000},
      {"system stat, no btime", "cpu  1 2 3\n", {}, {}, {}},
  };
  // Each text goes through all three parsers, so each case also checks that the other two reject
  // it. In the odd-name case, 99 is field 22 only when fields are counted after the second closing
  // parenthesis.
  for (const auto& c : cases) {
    auto uid = realUidOfProcStatus(c.text);
    // The parsed uid is converted to optional<long> so it compares with the table's column.
    EXPECT_EQ(uid ? std::optional<long>(*uid) : std::nullopt, c.uid) << c.name;
    EXPECT_EQ(startTicksOfProcStat(c.text), c.ticks) << c.name;
    EXPECT_EQ(bootTimeOfProcStat(c.text), c.boot) << c.name;
  }
}

TEST(ProcessIdentity, WhoMayBeTheJobsSender) {
  // A process may be the sender when its real uid is the job's owner or 0, and it started no
  // earlier than the dispatch time minus kProcStartSlackSecs. A dispatch time of 0 drops the time
  // check but keeps the uid check, so 4242 is still refused.
  constexpr long kDispatch = 1800000000;
  struct Case {
    const char* name;
    uid_t realUid;
    long long start;
    SenderRun run;
    bool want;
  } cases[] = {
      {"the owner, after the dispatch", 4260, kDispatch + 1, {4260, kDispatch}, true},
      {"root (the sender's own switch), after the dispatch", 0, kDispatch, {4260, kDispatch}, true},
      {"another user's process on a reused id", 65534, kDispatch + 50, {4260, kDispatch}, false},
      {"the owner's process from before the dispatch", 4260, kDispatch - 60, {4260, kDispatch}, false},
      {"within the slack of /proc's whole seconds", 4260, kDispatch - kProcStartSlackSecs, {4260, kDispatch}, true},
      {"dispatch time unknown", 4260, 5, {4260, 0}, true},
      {"dispatch time unknown, another user", 4242, 5, {4260, 0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(mayBeSenderOf(c.realUid, c.start, c.run), c.want) << c.name;
}

TEST(ProcessIdentity, OnlyAFileChangedSinceTheDispatchSpeaksForItsRun) {
  struct stat st {};
  st.st_mtim.tv_sec = 1800000000;
  // A modification time in the dispatch second or later counts, and one second earlier does not. A
  // dispatch time of 0 accepts any file.
  EXPECT_TRUE(writtenSinceDispatch(st, 1800000000));
  EXPECT_TRUE(writtenSinceDispatch(st, 1799999999));
  EXPECT_FALSE(writtenSinceDispatch(st, 1800000001));
  EXPECT_TRUE(writtenSinceDispatch(st, 0));
}

TEST(ProcessIdentity, OpenFlagsOfAnFdinfoText) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<int> flags;
  } cases[] = {
      {"read only", "pos:\t0\nflags:\t0100000\nmnt_id:\t29\nino:\t1234\n", 0100000},
      {"appending, as the sender's status file", "pos:\t812\nflags:\t02102002\nmnt_id:\t29\n", 02102002},
      {"write only", "flags:\t01\n", 01},
      {"no flags line", "pos:\t0\nmnt_id:\t29\n", std::nullopt},
      {"not octal", "flags:\t0100008\n", std::nullopt},
      {"empty", "flags:\t\n", std::nullopt},
      {"too long", "flags:\t0777777777777\n", std::nullopt},
  };
  // The flags field is read as octal. It is rejected when it holds the digit 8, is empty, or has
  // too many digits to fit. A missing flags line also gives nullopt.
  for (const auto& c : cases) EXPECT_EQ(openFlagsOfFdinfo(c.text), c.flags) << c.name;
  // Writing means a write-only or read-write access mode. O_APPEND and O_CLOEXEC on a read-only
  // descriptor do not count.
  EXPECT_FALSE(opensForWriting(O_RDONLY));
  EXPECT_FALSE(opensForWriting(O_RDONLY | O_APPEND | O_CLOEXEC));
  EXPECT_TRUE(opensForWriting(O_WRONLY | O_APPEND));
  EXPECT_TRUE(opensForWriting(O_RDWR | O_APPEND | O_CLOEXEC));
}

// How a Holder opens its file: the shell's redirections.
enum class Opened { kForReading, kForAppending, kForReadingAndWriting };

// A process that runs /bin/sh and holds a file open on descriptor 7, as
// root or as the user `uid`.
class Holder {
 public:
  // The child sets its gid before its uid, because a process that has left root can no longer
  // change its gid. It exits 126 when either call fails and 127 when exec fails. The parent then
  // polls /proc/<pid>/fd/7 up to 200 times at 50 ms (about 10 seconds) until the link names the
  // file, and goes on even if it never does.
  Holder(const std::string& file, Opened how, uid_t uid = 0) {
    // < opens for reading, >> for appending, and <> for reading and writing.
    const char* redirect = how == Opened::kForReading ? "<" : how == Opened::kForAppending ? ">>" : "<>";
    pid_ = fork();
    if (pid_ == 0) {
      if (uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(126);
      // The shell keeps descriptor 7 open and sleeps in a loop until it is killed. The path is
      // wrapped in single quotes, so it must contain none.
      execl("/bin/sh", "sh", "-c", ("exec 7" + std::string(redirect) + "'" + file + "'; while :; do sleep 1; done").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The shell has opened the file once its descriptor 7 names it.
    const std::string fd7 = "/proc/" + std::to_string(pid_) + "/fd/7";
    char target[4096];
    for (int i = 0; i < 200; ++i, usleep(50000)) {
      ssize_t n = readlink(fd7.c_str(), target, sizeof target);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == file) break;
    }
  }
  // SIGKILL and waitpid leave no zombie behind the test.
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  // Blocks until the child ends and returns its raw status for WIFSIGNALED and WTERMSIG. Call it
  // only after signalling the child, because the shell otherwise loops forever.
  int waitStatus() {
    int st = 0;
    waitpid(pid_, &st, 0);
    return st;
  }

 private:
  pid_t pid_;
};

TEST(ProcessIdentity, LiveSenderHoldsTheStatusFileOpenForWriting) {
  TestDir dir;
  std::string statusPath = dir.write("status", "PROCID: 1\n"), otherPath = dir.write("other", "");
  struct stat status {}, other {};
  ASSERT_EQ(stat(statusPath.c_str(), &status), 0);
  ASSERT_EQ(stat(otherPath.c_str(), &other), 0);
  // Any program will do: the sender may have been replaced on disk since it started.
  Holder appender(statusPath, Opened::kForAppending), both(statusPath, Opened::kForReadingAndWriting),
      reader(statusPath, Opened::kForReading);
  ProcInspector inspector;
  // The holders run as root, which mayBeSenderOf accepts for any owner. A dispatch time of 0 drops
  // the time check, so only the open descriptor decides.
  const SenderRun any{4260, 0};
  struct Case {
    const char* name;
    pid_t pid;
    const struct stat& file;
    bool want;
  } cases[] = {
      {"appending to the status file", appender.pid(), status, true},
      {"reading and writing it", both.pid(), status, true},
      {"reading it only (as an inherited descriptor)", reader.pid(), status, false},
      {"appending to another file", appender.pid(), other, false},
      {"process 1", 1, status, false},
  };
  // Only a descriptor opened for writing on the very file described by the stat counts. A
  // read-only descriptor, another file or process 1 is refused.
  for (const auto& c : cases) EXPECT_EQ(inspector.isLiveSender(c.pid, c.file, any), c.want) << c.name;

  bool verified = true;
  // For a process that is not a live sender of that file, terminateSender returns 0, clears
  // verified and sends nothing. The reader and appender checks that follow show both stayed alive.
  EXPECT_EQ(inspector.terminateSender(appender.pid(), other, verified), 0);
  EXPECT_FALSE(verified);
  EXPECT_EQ(inspector.terminateSender(reader.pid(), status, verified), 0);
  EXPECT_FALSE(verified);
  EXPECT_TRUE(inspector.isLiveSender(appender.pid(), status, any));  // still running
  EXPECT_EQ(kill(reader.pid(), 0), 0);
  // Only a verified match sends SIGTERM, as the wait status below confirms.
  EXPECT_EQ(inspector.terminateSender(appender.pid(), status, verified), 0);
  EXPECT_TRUE(verified);
  int st = appender.waitStatus();
  ASSERT_TRUE(WIFSIGNALED(st));
  EXPECT_EQ(WTERMSIG(st), SIGTERM);
  // Once the child is reaped, no process holds the file at that pid, so the same check now fails.
  EXPECT_FALSE(inspector.isLiveSender(appender.pid(), status, any));
}

TEST(ProcessIdentity, LiveSenderIsTheJobsOwnRun) {
  // Running the child as user 65534 needs root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
  TestDir dir;
  std::string statusPath = dir.write("status", "PROCID: 1\n");
  // The directory and file are opened up so user 65534 can reach the status file and open it for
  // appending.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(statusPath.c_str(), 0666), 0);
  struct stat status {};
  ASSERT_EQ(stat(statusPath.c_str(), &status), 0);
  // A process of user 65534 on the pid of a dead sender, with the job's
  // status file open for writing: it holds back only a job of its own.
  Holder h(statusPath, Opened::kForAppending, 65534);
  ProcInspector inspector;
  const long now = static_cast<long>(time(nullptr));
  struct Case {
    const char* name;
    SenderRun run;
    bool want;
  } cases[] = {
      {"its own job, dispatched before it started", {65534, now - 30}, true},
      {"another user's job", {4260, now - 30}, false},
      {"its own job, dispatched after it started", {65534, now + 60}, false},
  };
  // The process matches only a run of its own uid that was dispatched before it started. A
  // dispatch 60 seconds after its start rules it out.
  for (const auto& c : cases) EXPECT_EQ(inspector.isLiveSender(h.pid(), status, c.run), c.want) << c.name;
}

TEST(ProcessIdentity, StatusFileIsNeverReachedThroughALink) {
  TestDir dir;
  dir.write("real", "PROCID: 9\n");
  ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("link").c_str()), 0);
  // A symbolic link is refused even when it points to a real file in the same directory, and a
  // missing file is refused too.
  EXPECT_TRUE(readStatusFile(dir.path(), "real"));
  EXPECT_FALSE(readStatusFile(dir.path(), "link"));
  EXPECT_FALSE(readStatusFile(dir.path(), "absent"));
}

TEST(ProcessIdentity, AHugeStatusFileIsReadOnlyAtItsEnd) {
  // 3 GB of holes, then the last run's lines: the size costs nothing, and
  // the last PROCID is still found.
  TestDir dir;
  std::string path = dir.write("big", "PROCID: 11\n");
  // Truncating up to 3 GiB leaves a hole rather than written data. The lines appended after it
  // hold the PROCID that must still be found.
  ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
  FILE* f = fopen(path.c_str(), "a");
  ASSERT_TRUE(f);
  fputs("\nSTATUS: INITIALIZE\nPROCID: 4321\nSTATUS: SENDING\n", f);
  fclose(f);
  auto sf = readStatusFile(dir.path(), "big");
  ASSERT_TRUE(sf);
  EXPECT_LE(sf->content.size(), kStatusTail);
  EXPECT_EQ(lastProcId(sf->content), 4321);
  // A line cut by the bound is left out, not read as a shorter line.
  std::string cut = std::string(kStatusTail - 5, 'x') + "\nPROCID: 77\n";
  dir.write("cut", "PROCID: 123456\n" + cut);
  sf = readStatusFile(dir.path(), "cut");
  ASSERT_TRUE(sf);
  EXPECT_EQ(lastProcId(sf->content), 77);
  // The kept tail holds only the end of one long line, so no PROCID is found.
  dir.write("cut", "PROCID: 99" + std::string(kStatusTail, 'x') + "\n");
  sf = readStatusFile(dir.path(), "cut");
  ASSERT_TRUE(sf);
  EXPECT_EQ(lastProcId(sf->content), std::nullopt);
}

}  // namespace
