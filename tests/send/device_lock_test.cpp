/*
 * Tests the lock file for a serial line. Its content is eleven bytes holding the process id
 * right-aligned. The tests cover the liveness check, examining a lock and removing stale ones,
 * exclusive creation, rewriting a lock to take it over, and removal by the recorded owner only.
 * Several tests fork processes or plant symlinks, hard links and FIFOs, and check that the lock
 * code never writes through them.
 */
#include "send/device_lock.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

pid_t deadPid() {
  // The child exits at once and the parent reaps it, so the returned id can stand for a holder
  // that is gone.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);  // reaped: the id names no process now
  return child;
}

// At least 11 bytes are needed. The number after the leading blanks is taken and any trailing text
// ignored, so "       77  trailing" gives 77. 0 and -1 parse as values; whether they count as a
// holder is judged elsewhere.
TEST(ParseLockPid, Table) {
  struct Case {
    std::string content;
    std::optional<pid_t> pid;
  } cases[] = {
      {"       1234", 1234},
      {"      1234\n", 1234},  // the ten digits and line feed form
      {"12345", std::nullopt},  // fewer than 11 bytes
      {"abcdefghijk", std::nullopt},
      {"          0", 0},
      {"         -1", -1},
      {"       77  trailing", 77},
  };
  for (const auto& c : cases) EXPECT_EQ(parseLockPid(c.content.data(), c.content.size()), c.pid) << c.content;
  EXPECT_EQ(lockContent(1234), "       1234");
}

TEST(ProcessAlive, Table) {
  EXPECT_TRUE(processAlive(::getpid()));
  EXPECT_TRUE(processAlive(1));  // another user's process counts as alive
  EXPECT_FALSE(processAlive(0));
  EXPECT_FALSE(processAlive(-1));
  EXPECT_FALSE(processAlive(deadPid()));
}

// Any lock that is missing, too short, held by a dead process or carrying 0 or -1 reads as Free,
// and its file is gone afterwards. Only a live holder leaves Held with its id.
TEST(ExamineDeviceLock, StaleLocksAreRemovedLiveOnesKept) {
  TestDir dir;
  std::string lock = dir.file("LCK..ttyT");
  struct Case {
    const char* what;
    std::string content;  // empty: no lock file
    LockLook look;
    bool kept;
  } cases[] = {
      {"none", "", LockLook::Free, false},
      {"short", "12345", LockLook::Free, false},
      {"dead holder", lockContent(deadPid()), LockLook::Free, false},
      {"id 0", lockContent(0), LockLook::Free, false},
      {"id -1", lockContent(-1), LockLook::Free, false},
      {"live holder", lockContent(::getpid()), LockLook::Held, true},
  };
  for (const auto& c : cases) {
    ::unlink(lock.c_str());
    if (!c.content.empty()) dir.write("LCK..ttyT", c.content);
    LockState s = examineDeviceLock(lock);
    EXPECT_EQ(s.look, c.look) << c.what;
    EXPECT_EQ(::access(lock.c_str(), F_OK) == 0, c.kept) << c.what;
    if (c.kept) {
      EXPECT_EQ(s.pid, ::getpid()) << c.what;
    }
  }
}

TEST(ExamineDeviceLock, PlantedLinkOrFifoIsNoLock) {
  TestDir dir;
  std::string lock = dir.file("LCK..ttyT");
  std::string victim = dir.write("victim", "precious");
  ASSERT_EQ(::symlink(victim.c_str(), lock.c_str()), 0);
  // A symlink is no lock. createDeviceLock then puts a regular file in its place and leaves the
  // link's target as it was.
  EXPECT_EQ(examineDeviceLock(lock).look, LockLook::Free);
  EXPECT_EQ(createDeviceLock(lock, ::getpid()), LockCreate::Created);
  EXPECT_EQ(readWholeFile(victim), "precious");
  struct stat st {};
  ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));

  ::unlink(lock.c_str());
  ASSERT_EQ(::mkfifo(lock.c_str(), 0666), 0);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(examineDeviceLock(lock).look, LockLook::Free);  // must not block on the FIFO
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 10.0);
  EXPECT_NE(::access(lock.c_str(), F_OK), 0);
}

TEST(CreateDeviceLock, ExclusiveElevenBytes) {
  TestDir dir;
  std::string lock = dir.file("LCK..ttyT");
  // Even under umask 077 the created lock ends up with mode 0644.
  mode_t old = ::umask(077);
  EXPECT_EQ(createDeviceLock(lock, 4242), LockCreate::Created);
  ::umask(old);
  EXPECT_EQ(readWholeFile(lock), "       4242");
  struct stat st {};
  ASSERT_EQ(::stat(lock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // A second create finds the file there and leaves the first holder's content in place.
  EXPECT_EQ(createDeviceLock(lock, 4343), LockCreate::Exists);
  EXPECT_EQ(readWholeFile(lock), "       4242");
  EXPECT_EQ(createDeviceLock(dir.file("no-dir/LCK..x"), 1), LockCreate::Failed);
}

TEST(CreateDeviceLock, OnlyOneOfTwoRacingProcessesOwnsTheLine) {
  TestDir dir;
  std::string lock = dir.file("LCK..ttyT");
  // Twenty rounds make the race likely to show. Each round needs exactly one child to both see the
  // lock Free and create it; examine and create are separate calls, so this holds only if creation
  // is exclusive.
  for (int round = 0; round < 20; ++round) {
    ::unlink(lock.c_str());
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t kids[2];
    for (pid_t& kid : kids) {
      kid = ::fork();
      if (kid == 0) {
        ::close(gate[1]);
        char c;
        // The read blocks until the parent closes both pipe ends, and then returns end-of-file to
        // both children at about the same moment.
        ssize_t n = ::read(gate[0], &c, 1);  // both start together
        (void)n;
        bool won = examineDeviceLock(lock).look == LockLook::Free &&
                   createDeviceLock(lock, ::getpid()) == LockCreate::Created;
        ::usleep(100 * 1000);  // hold the line a while, as a sender does
        ::_exit(won ? 0 : 1);
      }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    int winners = 0;
    for (pid_t kid : kids) {
      int status = 0;
      ::waitpid(kid, &status, 0);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++winners;
    }
    ASSERT_EQ(winners, 1) << "round " << round;
  }
}

TEST(RewriteDeviceLock, TakesOverOrCreatesButNeverFollowsALink) {
  TestDir dir;
  std::string lock = dir.file("LCK..ttyT");
  // A lock held by process 1 is overwritten with the new id.
  dir.write("LCK..ttyT", lockContent(1));
  struct stat before {};
  ::stat(lock.c_str(), &before);
  EXPECT_TRUE(rewriteDeviceLock(lock, 4242));
  EXPECT_EQ(readWholeFile(lock), "       4242");

  ::unlink(lock.c_str());  // the daemon removed its lock before answering
  // With the lock gone, rewriting creates it afresh.
  EXPECT_TRUE(rewriteDeviceLock(lock, 4242));
  EXPECT_EQ(readWholeFile(lock), "       4242");

  ::unlink(lock.c_str());
  std::string victim = dir.write("victim", "precious");
  ::symlink(victim.c_str(), lock.c_str());
  EXPECT_FALSE(rewriteDeviceLock(lock, 4242));
  EXPECT_EQ(readWholeFile(victim), "precious");

  ::unlink(lock.c_str());
  ::link(victim.c_str(), lock.c_str());  // a second name of some other file
  // A second name of another file counts as no lock to take over, just as a symlink does.
  EXPECT_FALSE(rewriteDeviceLock(lock, 4242));
  EXPECT_EQ(readWholeFile(victim), "precious");
}

TEST(RewriteDeviceLock, AFailedWriteLeavesTheHoldersLock) {
  // Under the caller's file size limit the write fails; the daemon's lock
  // must not be left empty, which would make it stale for everybody.
  TestDir dir;
  std::string lock = dir.write("LCK..ttyT", lockContent(1));
  pid_t child = ::fork();
  if (child == 0) {
    // SIGXFSZ is ignored so that exceeding the zero file size limit fails the write with an error
    // instead of killing the child. The child exits 0 only when rewriteDeviceLock reports that
    // failure.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none {0, 0};
    ::setrlimit(RLIMIT_FSIZE, &none);
    ::_exit(rewriteDeviceLock(lock, 4242) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readWholeFile(lock), lockContent(1));
}

// The lock is removed only when its content names the given id. Once removed, a second call finds
// nothing and returns false.
TEST(RemoveDeviceLockIfOwnedBy, OnlyOurs) {
  TestDir dir;
  std::string lock = dir.file("LCK..ttyT");
  dir.write("LCK..ttyT", lockContent(4242));
  EXPECT_FALSE(removeDeviceLockIfOwnedBy(lock, 4343));
  EXPECT_EQ(::access(lock.c_str(), F_OK), 0);
  EXPECT_TRUE(removeDeviceLockIfOwnedBy(lock, 4242));
  EXPECT_NE(::access(lock.c_str(), F_OK), 0);
  EXPECT_FALSE(removeDeviceLockIfOwnedBy(lock, 4242));
}

}  // namespace
