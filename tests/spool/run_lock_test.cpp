#include "spool/run_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/test_dir.h"

namespace {

TEST(RunLock, WaitsItsBudgetThenGivesUpWithoutTakingTheLock) {
  TestDir dir;
  int d = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  // Another holder: flock locks belong to an open file, so a second open in
  // this process contends like another process would.
  int holder = open(dir.file("lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  RunLock lock;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lock.take(d, 300), RunLock::Result::Busy);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));  // it did wait
  EXPECT_EQ(access(dir.file("lock").c_str(), F_OK), 0);  // the holder's file is still there
  EXPECT_NE(flock(open(dir.file("lock").c_str(), O_RDWR), LOCK_EX | LOCK_NB), 0);

  close(holder);  // the holder ends: the next run gets the lock at once, without waiting
  EXPECT_EQ(lock.take(d, 0), RunLock::Result::Taken);
  int other = open(dir.file("lock").c_str(), O_RDWR);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  lock.release();
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  close(d);
}

TEST(RunLock, AWaitingRunGetsTheLockWhenTheHolderEnds) {
  TestDir dir;
  int d = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  int holder = open(dir.file("lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t child = fork();
  if (child == 0) {
    char c;
    if (read(go[0], &c, 1) == 1) usleep(300000);  // held from the parent's start on
    _exit(0);  // the holder's descriptor, shared with the child, closes with it
  }
  close(holder);  // now only the child holds the open file and its lock
  close(go[0]);
  RunLock lock;
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  EXPECT_EQ(lock.take(d, 10000), RunLock::Result::Taken);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));  // not before the holder ended
  waitpid(child, nullptr, 0);
  close(d);
}

TEST(RunLock, MadeWithItsOwnModeAndNeverThroughALink) {
  TestDir dir;
  int d = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  mode_t old = umask(0);
  RunLock lock;
  EXPECT_EQ(lock.take(d), RunLock::Result::Taken);
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(dir.file("lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  lock.release();
  TestDir other;
  unlink(dir.file("lock").c_str());
  ASSERT_EQ(symlink(other.file("target").c_str(), dir.file("lock").c_str()), 0);
  EXPECT_EQ(lock.take(d), RunLock::Result::Error);
  EXPECT_NE(access(other.file("target").c_str(), F_OK), 0);
  close(d);
}

}  // namespace
