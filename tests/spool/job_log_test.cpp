/*
 * Tests the job output log and the relay slots. jobOutputAllowance and logNeedsRotation are the
 * arithmetic. JobLogWriter appends one job's output through a descriptor from openJobLog, cuts it
 * at a per-job share, and moves a full log to <log>.old. openJobLog replaces whatever else stands
 * at the log's name with a regular 0600 file of the effective user. takeRelaySlot hands out a
 * bounded number of descriptors per owner id, and a slot stays taken while any copy of its
 * descriptor is open.
 */
#include "spool/job_log.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "spool/relay_slots.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

void writeWholeFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Lists the entries of dir whose names start with prefix. The list is empty if the directory
// cannot be opened.
std::vector<std::string> namesBeginningWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

// The allowance is what is left under the limit, at most the chunk: 950 written with a limit of
// 1000 leaves 50 of a 100 chunk, and 2000 written leaves 0. A log rotates when size plus chunk
// passes the limit: 999 + 1 stays, while 999 + 2 and 1000 + 1 rotate. A size of 0 never rotates,
// even for a 5000 chunk.
TEST(JobLog, Limits) {
  struct Case {
    std::size_t written, chunk, limit, allowed;
  } allowances[] = {
      {0, 100, 1000, 100}, {950, 100, 1000, 50}, {1000, 100, 1000, 0}, {2000, 1, 1000, 0}, {0, 0, 1000, 0},
  };
  for (const auto& c : allowances)
    EXPECT_EQ(jobOutputAllowance(c.written, c.chunk, c.limit), c.allowed) << c.written << "+" << c.chunk;
  struct Rot {
    off_t size;
    std::size_t chunk;
    bool rotate;
  } rotations[] = {{0, 5000, false}, {999, 1, false}, {999, 2, true}, {1000, 1, true}, {5000000, 1, true}};
  for (const auto& r : rotations) EXPECT_EQ(logNeedsRotation(r.size, r.chunk, 1000), r.rotate) << r.size;
}

TEST(JobLog, OneJobKeepsToItsShareAndTheLogMovesAsideWhenFull) {
  TestDir dir;
  const std::string log = dir.file("log");
  {
    // With a share of 10, the writer keeps ten of the 13 bytes and adds the cut note once. The
    // later append is dropped whole.
    JobLogWriter first(log, openJobLog(log), 10, 1000);
    first.append("0123456789abc", 13);
    first.append("more", 4);  // past its share: dropped
  }
  const std::string cut = "0123456789" + outputCutNote(10);
  EXPECT_EQ(readWholeFile(log), cut);
  {
    // The next job's output would pass the log's limit: the log moves to
    // <log>.old and the job's output starts a new one.
    JobLogWriter second(log, openJobLog(log), 100, cut.size() + 5);
    second.append("123456", 6);
    second.append("789", 3);
  }
  EXPECT_EQ(readWholeFile(log + ".old"), cut);
  EXPECT_EQ(readWholeFile(log), "123456789");
}

// What another user may leave at the old log's name: the rotation moves
// the log there all the same, and keeps it whole.
TEST(JobLog, TheOldNameGivesWayToTheFullLog) {
  struct Case {
    const char* name;
    void (*plant)(const std::string& old);
  } cases[] = {
      {"an empty directory", [](const std::string& old) { ::mkdir(old.c_str(), 0755); }},
      {"a directory with a file in it",
       [](const std::string& old) {
         ::mkdir(old.c_str(), 0755);
         writeWholeFile(old + "/theirs", "kept aside");
       }},
      {"a link to a directory",
       [](const std::string& old) {
         ::mkdir((old + ".d").c_str(), 0755);
         (void)::symlink((old + ".d").c_str(), old.c_str());
       }},
      {"a fifo", [](const std::string& old) { ::mkfifo(old.c_str(), 0666); }},
  };
  // Each case plants something at log.old, writes one job under a 1000-byte limit, then a second
  // under 15, where 10 + 11 = 21 forces the rotation. log.old must end as a regular file holding
  // only the first job's output.
  for (const auto& c : cases) {
    TestDir dir;
    const std::string log = dir.file("log");
    c.plant(log + ".old");
    {
      JobLogWriter first(log, openJobLog(log), 100, 1000);
      first.append("first job\n", 10);
    }
    {
      JobLogWriter second(log, openJobLog(log), 100, 15);
      second.append("second job\n", 11);
    }
    struct stat st {};
    ASSERT_EQ(::lstat((log + ".old").c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(readWholeFile(log + ".old"), "first job\n") << c.name;
    EXPECT_EQ(readWholeFile(log), "second job\n") << c.name;
  }
}

// Whatever stood at the name, openJobLog must leave a regular file owned by the effective uid,
// with mode 0600 and one link, holding only the byte just written. The file "other" reached
// through a link must stay unchanged.
TEST(JobLog, WhatElseHasTheNameIsReplacedByOurOwnFile) {
  struct Case {
    const char* name;
    void (*plant)(const std::string& log, const std::string& other);
  } cases[] = {
      {"another user's file",
       [](const std::string& log, const std::string&) {
         writeWholeFile(log, "theirs");
         if (::chown(log.c_str(), 65534, 65534) != 0) ::chmod(log.c_str(), 0644);
       }},
      {"a link", [](const std::string& log, const std::string& other) { (void)::symlink(other.c_str(), log.c_str()); }},
      {"a second name", [](const std::string& log, const std::string& other) { (void)::link(other.c_str(), log.c_str()); }},
      {"a directory", [](const std::string& log, const std::string&) { ::mkdir(log.c_str(), 0755); }},
      {"a fifo", [](const std::string& log, const std::string&) { ::mkfifo(log.c_str(), 0666); }},
      {"a directory with a file in it",
       [](const std::string& log, const std::string&) {
         ::mkdir(log.c_str(), 0755);
         writeWholeFile(log + "/theirs", "kept aside");
       }},
      {"a link to a directory",
       [](const std::string& log, const std::string& other) {
         ::mkdir((other + ".d").c_str(), 0755);
         (void)::symlink((other + ".d").c_str(), log.c_str());
       }},
  };
  for (const auto& c : cases) {
    // Giving the file to uid 65534 needs root, so that case is skipped for any other user.
    if (::geteuid() != 0 && std::strcmp(c.name, "another user's file") == 0) continue;  // needs root to plant
    TestDir dir;
    const std::string log = dir.file("log"), other = dir.file("other");
    writeWholeFile(other, "other file");
    c.plant(log, other);
    int fd = openJobLog(log);
    ASSERT_GE(fd, 0) << c.name;
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    struct stat st {};
    ASSERT_EQ(::lstat(log.c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name;
    EXPECT_EQ(st.st_uid, ::geteuid()) << c.name;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << c.name;
    EXPECT_EQ(st.st_nlink, 1u) << c.name;
    EXPECT_EQ(readWholeFile(log), "x") << c.name;
    EXPECT_EQ(readWholeFile(other), "other file") << c.name;
    // A directory that was not empty is moved aside whole, not emptied.
    if (std::strstr(c.name, "file in it") != nullptr) {
      // Exactly one entry whose name starts with "log.planted." must exist, and it must still hold
      // the planted file.
      std::vector<std::string> aside = namesBeginningWith(dir.path(), "log.planted.");
      ASSERT_EQ(aside.size(), 1u) << c.name;
      EXPECT_EQ(readWholeFile(dir.file(aside[0]) + "/theirs"), "kept aside") << c.name;
    }
  }
  // Our own file is kept and appended to, its mode made ours alone.
  TestDir dir;
  const std::string log = dir.file("log");
  writeWholeFile(log, "kept ");
  ::chmod(log.c_str(), 0644);
  int fd = openJobLog(log);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
  EXPECT_EQ(readWholeFile(log), "kept x");
}

// Owner 1000 takes all kRelaysPerOwner slots, so one more fails with EBUSY, while owner 1001 still
// gets one. Closing one held descriptor does not free its slot while a forked child still holds
// its copy. Once the child has exited and been reaped, the slot can be taken again.
TEST(RelaySlots, EachOwnerHasHisOwnFewWhileTheyAreHeld) {
  TestDir dir;
  const std::string slots = dir.file("job relays");
  std::vector<int> held;
  for (int i = 0; i < kRelaysPerOwner; ++i) {
    held.push_back(takeRelaySlot(slots, 1000));
    ASSERT_GE(held.back(), 0) << i;
  }
  // errno is cleared so that the EBUSY check sees only what takeRelaySlot set.
  errno = 0;
  EXPECT_EQ(takeRelaySlot(slots, 1000), -1);
  EXPECT_EQ(errno, EBUSY);
  int neighbour = takeRelaySlot(slots, 1001);  // another owner's slots are apart
  EXPECT_GE(neighbour, 0);
  // A copy in a child keeps the slot after the taker closed its own.
  pid_t child = ::fork();
  // The child inherits copies of all the held descriptors and keeps them open for two seconds
  // before it exits.
  if (child == 0) {
    ::sleep(2);
    _exit(0);
  }
  ::close(held.back());
  held.pop_back();
  EXPECT_EQ(takeRelaySlot(slots, 1000), -1);
  int status;
  ::waitpid(child, &status, 0);
  int again = takeRelaySlot(slots, 1000);
  EXPECT_GE(again, 0);
  for (int fd : held) ::close(fd);
  ::close(again);
  ::close(neighbour);
}

}  // namespace
