#include "run_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "spool_fixture.h"

namespace {

TEST(RunLock, WaitsItsBudgetThenGivesUpWithoutTakingTheLock) {
  TestDir dir;
  int d = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  // Another holder: flock locks belong to an open file, so a second open in
  // this process contends like another process would.
  int holder = open(dir.file("lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  FakeClock clock;
  RunLock lock;
  EXPECT_EQ(lock.take(d, clock), RunLock::Result::Busy);
  EXPECT_GE(clock.slept, 10000);
  EXPECT_LE(clock.slept, 10100);
  EXPECT_EQ(access(dir.file("lock").c_str(), F_OK), 0);  // the holder's file is still there
  EXPECT_NE(flock(open(dir.file("lock").c_str(), O_RDWR), LOCK_EX | LOCK_NB), 0);

  close(holder);  // the holder ends: the next run gets the lock at once
  FakeClock clock2;
  EXPECT_EQ(lock.take(d, clock2), RunLock::Result::Taken);
  EXPECT_EQ(clock2.slept, 0);
  int other = open(dir.file("lock").c_str(), O_RDWR);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  lock.release();
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
  close(d);
}

TEST(RunLock, MadeWithItsOwnModeAndNeverThroughALink) {
  TestDir dir;
  int d = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  mode_t old = umask(0);
  FakeClock clock;
  RunLock lock;
  EXPECT_EQ(lock.take(d, clock), RunLock::Result::Taken);
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat(dir.file("lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  lock.release();
  TestDir other;
  unlink(dir.file("lock").c_str());
  ASSERT_EQ(symlink(other.file("target").c_str(), dir.file("lock").c_str()), 0);
  EXPECT_EQ(lock.take(d, clock), RunLock::Result::Error);
  EXPECT_NE(access(other.file("target").c_str(), F_OK), 0);
  close(d);
}

}  // namespace
