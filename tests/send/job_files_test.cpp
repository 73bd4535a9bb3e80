/*
 * Tests the guards the sender applies to a job's files, its modem port and the daemon pipe before
 * using them. It also checks judgeFirstHeader's verdicts on the first fax header. The suite runs
 * as root and opens, creates or judges files on behalf of kRoot or kNobody. Most tests also check
 * with lstat, stat or file contents that a refused path was left exactly as it was.
 */
#include "send/job_files.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/fax_header.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// The two callers every case runs as. kRoot matches the test's own root rights; kNobody is an
// unprivileged caller.
const InvokerIds kRoot{0, 0, {}};
const InvokerIds kNobody{65534, 65534, {}};

// Builds a header's raw bytes through tFaxHdr's setters, always with page number 1. The cases
// mutate single bytes of this result afterwards.
std::string header(int numPages, std::uint32_t dataLen, bool goodSignature = true) {
  tFaxHdr h;
  if (goodSignature) h.set_signature();
  h.set_num_pages(static_cast<std::int16_t>(numPages));
  h.set_page_num(1);
  h.set_data_len(dataLen);
  return std::string(h.raw.begin(), h.raw.end());
}

// 0 means the header is accepted and 131 means it is refused. Byte 22 is the NUL ending the
// signature text, and byte 23 is not checked. A 63-byte prefix is refused, so a whole header is
// longer than that.
TEST(JudgeFirstHeader, Table) {
  std::string lower = header(1, 10);
  lower[0] = 'd';
  std::string noNul = header(1, 10);
  noNul[22] = 'X';
  std::string byte23 = header(1, 10);
  byte23[23] = 'X';  // the sender compares the text and its NUL only
  struct Case {
    std::string data;
    int verdict;
    const char* why;
  } cases[] = {
      {header(1, 10), 0, "good"},
      {byte23, 0, "last signature byte not compared"},
      {header(3, 1), 0, "three pages"},
      {header(1, 10).substr(0, 63), 131, "shorter than a header"},
      {"", 131, "empty file"},
      {lower, 131, "wrong signature"},
      {noNul, 131, "signature without its NUL"},
      {header(0, 10), 131, "no pages"},
      {header(-2, 10), 131, "negative page count"},
      {header(1, 0), 131, "empty first page"},
      {header(1, 10, false), 131, "no signature"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(judgeFirstHeader(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size()), c.verdict)
        << c.why;
}

// checkDataFile returns 0 for a file the invoker could open itself and 130 for any refusal.
TEST(CheckDataFile, OpensOnlyWhatTheInvokerMay) {
  TestDir dir;
  ::chmod(dir.path().c_str(), 0755);
  // Created by root; the chmod below makes it world-readable.
  dir.write("good", header(1, 4) + "abcd");
  ::chmod(dir.file("good").c_str(), 0644);
  // Mode 0600 under root: only kRoot may read it.
  dir.write("secret", header(1, 4) + "abcd");
  ::chmod(dir.file("secret").c_str(), 0600);
  ::symlink(dir.file("good").c_str(), dir.file("link").c_str());
  ::mkdir(dir.file("dir").c_str(), 0755);
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  struct Case {
    const char* name;
    const InvokerIds& who;
    int verdict;
  } cases[] = {
      {"good", kRoot, 0},    {"good", kNobody, 0},  {"secret", kRoot, 0},
      {"secret", kNobody, 130},  // a root-only file is not sent for another user
      {"link", kRoot, 130},      // never through a symbolic link
      {"dir", kRoot, 130},       {"fifo", kRoot, 130}, {"missing", kRoot, 130},
  };
  for (const auto& c : cases) EXPECT_EQ(checkDataFile(dir.file(c.name), c.who), c.verdict) << c.name;
  // Checked after every case, including kNobody's, so a path that keeps lowered ids would show
  // here and break later tests.
  EXPECT_EQ(::geteuid(), 0u);  // the rights came back
  // An empty path is refused like a missing file.
  EXPECT_EQ(checkDataFile("", kRoot), 130);
}

// openJobStatusFile returns a descriptor or a negative value. It creates a missing file for the
// invoker and appends to an existing one only when the rules hold.
TEST(OpenJobStatusFile, CreatesForTheInvokerAndContinuesOnlyTheirOwn) {
  TestDir dir;
  // The test runs as root, yet the new file must belong to kNobody.
  int fd = openJobStatusFile(dir.file("new"), kNobody);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);  // the spooler's kill checks the owner of this file
  // Masking with 07777 drops the file-type bits but keeps setuid, setgid and sticky, so any of
  // those would fail the check.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(::write(fd, "x\n", 2), 2);
  ::close(fd);

  // dir.write creates it as root; the chown makes it the caller's earlier run.
  dir.write("old", "earlier run\n");
  ::chown(dir.file("old").c_str(), 65534, 65534);
  fd = openJobStatusFile(dir.file("old"), kNobody);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "next\n", 5), 5);
  ::close(fd);
  EXPECT_EQ(readWholeFile(dir.file("old")), "earlier run\nnext\n");  // appended, not truncated

  // What is not the caller's lone regular file is refused and left as it
  // is: never written through, never removed.
  dir.write("victim", "keep");
  ::symlink(dir.file("victim").c_str(), dir.file("sym").c_str());
  ::link(dir.file("victim").c_str(), dir.file("hard").c_str());
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  ::mkdir(dir.file("dir").c_str(), 0755);
  // Owned by uid 1000: refused for kNobody but continued for root.
  dir.write("others", "another user's job\n");
  ::chown(dir.file("others").c_str(), 1000, 1000);
  // Left owned by root, so kNobody may not continue it.
  dir.write("roots", "root's job\n");
  dir.write("nobodys", "the caller's job\n");
  ::chown(dir.file("nobodys").c_str(), 65534, 65534);
  struct Case {
    const char* name;
    const InvokerIds& who;
    bool opens;
  } cases[] = {
      {"sym", kRoot, false},     {"hard", kRoot, false},      {"fifo", kRoot, false},
      {"dir", kRoot, false},     {"others", kNobody, false},  {"roots", kNobody, false},
      {"others", kRoot, true},   // root's runs continue any job's file
      {"nobodys", kNobody, true},
  };
  // Inode and owner are compared before and after each call. A call that removed, re-created or
  // chowned the entry would fail even when it returned an error.
  for (const auto& c : cases) {
    struct stat before {};
    ::lstat(dir.file(c.name).c_str(), &before);
    fd = openJobStatusFile(dir.file(c.name), c.who);
    EXPECT_EQ(fd >= 0, c.opens) << c.name;
    if (fd >= 0) ::close(fd);
    struct stat after {};
    EXPECT_EQ(::lstat(dir.file(c.name).c_str(), &after), 0) << c.name;
    EXPECT_TRUE(after.st_ino == before.st_ino && after.st_uid == before.st_uid) << c.name;
  }
  // A refused case must not have written through the symbolic or hard link.
  EXPECT_EQ(readWholeFile(dir.file("victim")), "keep");
  // Root's opening of this file must not have truncated it.
  EXPECT_EQ(readWholeFile(dir.file("others")), "another user's job\n");
  EXPECT_LT(openJobStatusFile("", kRoot), 0);
}

TEST(TestPort, OnlyTerminalsTheInvokerMayOpen) {
  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::fchmod(slave, 0600);
  struct stat pty;
  ASSERT_EQ(::fstat(slave, &pty), 0);
  // The descriptor is kept open for the run: it is that very terminal.
  auto opens = [](const std::string& path, const InvokerIds& who, const struct stat* same = nullptr) {
    int fd = testPort(path, who);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && (same == nullptr || (st.st_rdev == same->st_rdev));
    bool nonblocking = (::fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
    ::close(fd);
    return ok && nonblocking;
  };
  EXPECT_TRUE(opens(name, kRoot, &pty));
  EXPECT_FALSE(opens(name, kNobody));  // no access to the node
  ::fchown(slave, 65534, 65534);
  EXPECT_TRUE(opens(name, kNobody, &pty));
  ::close(master);
  ::close(slave);

  // /dev/null is a device node, so only the terminal check can refuse it.
  EXPECT_FALSE(opens("/dev/null", kRoot));        // a device, but no terminal
  EXPECT_FALSE(opens("/dev/../dev/null", kRoot));  // ".." component
  EXPECT_FALSE(opens("/dev/nonexistent", kRoot));
  EXPECT_FALSE(opens("", kRoot));
  TestDir dir;
  dir.write("plain", "");
  // A regular file in the test directory is no device at all.
  EXPECT_FALSE(opens(dir.file("plain"), kRoot));
}

// openDaemonPipe creates the FIFO if missing and reports that through made. It refuses a FIFO with
// a wrong owner or mode, as well as any non-FIFO.
TEST(OpenDaemonPipe, CreatesAPrivateFifoAndMakesItBlocking) {
  TestDir dir;
  std::string err;
  bool made = false;
  int fd = openDaemonPipe(dir.file("_vlpipe"), &made, &err);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(made);
  EXPECT_EQ(err, "");
  struct stat st;
  ASSERT_EQ(::stat(dir.file("_vlpipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(::write(fd, "GRAB\n", 5), 5);
  ::close(fd);
  // Second call on the same path reuses the FIFO made above.
  fd = openDaemonPipe(dir.file("_vlpipe"), &made, &err);  // the daemon's pipe, already there
  EXPECT_GE(fd, 0);
  EXPECT_FALSE(made);
  ::close(fd);

  // A pipe others may open, or someone else's, is not used, and stays as it is.
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    bool used;
  } cases[] = {
      {"root0600", 0600, 0, true},     {"root0660", 0660, 0, true},   // the daemon's group may share it
      {"root0644", 0644, 0, false},    {"root0602", 0602, 0, false},  // others read or write
      {"nobody0600", 0600, 65534, false},
      {"root0640", 0640, 0, false},    // its group may only read: it could swallow GRAB or FREE
      {"root0620", 0620, 0, false},    // its group may only write: messages of theirs
      {"root0670", 0670, 0, false},
  };
  for (const auto& c : cases) {
    // mkfifo's mode is cut by the umask, so chmod sets the exact mode under test.
    ASSERT_EQ(::mkfifo(dir.file(c.name).c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.file(c.name).c_str(), c.mode), 0);
    // Group 0 in every case; only the owner and mode vary.
    ASSERT_EQ(::chown(dir.file(c.name).c_str(), c.owner, 0), 0);
    fd = openDaemonPipe(dir.file(c.name), &made, &err);
    EXPECT_EQ(fd >= 0, c.used) << c.name;
    if (fd >= 0) ::close(fd);
    // An unchanged mode shows that a refused FIFO was neither chmod'ed nor replaced, since a fresh
    // one would be 0600.
    ASSERT_EQ(::stat(dir.file(c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
  }
  dir.write("plainfile", "");
  EXPECT_LT(openDaemonPipe(dir.file("plainfile"), &made, &err), 0);
}

// A new FIFO normally takes the creator's effective group. A gid of 0 here therefore shows
// openDaemonPipe gives it root's group itself.
TEST(OpenDaemonPipe, APipeItMakesIsRootsWhateverTheCallersGroup) {
  // The setuid sender runs with its caller's group.
  TestDir dir;
  std::string err;
  bool made = false;
  ASSERT_EQ(::setegid(4242), 0);
  int fd = openDaemonPipe(dir.file("_vlpipe"), &made, &err);
  // Restored before the assertions, so a failing ASSERT cannot leave later tests running with
  // group 4242.
  ASSERT_EQ(::setegid(0), 0);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(made);
  ::close(fd);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("_vlpipe").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, 0u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// jobBelongsToInvoker decides from the owners of the data, status and log files.
TEST(JobOwnership, EveryFileTheJobHasMustBeTheCallers) {
  // Each row: the owners of the data file, status file and log (-1: none).
  struct Case {
    int data, status, log;
    bool callers;
    const char* why;
  } cases[] = {
      {-1, -1, -1, true, "a new job"},
      {65534, -1, -1, true, "the caller's data file"},
      {65534, 65534, 65534, true, "the caller's finished job"},
      {65534, 65534, 0, true, "a run that ended without its exit path left root's log"},
      {0, -1, -1, false, "root's data file"},
      {-1, 1000, -1, false, "another user's status file"},
      {65534, 1000, 1000, false, "a data file squatting on another user's finished job"},
      {65534, 0, 0, false, "a data file squatting on root's finished job"},
      {65534, -1, 0, false, "root's log with no status file of the caller"},
      {65534, 65534, 1000, false, "another user's log"},
  };
  for (const auto& c : cases) {
    // A fresh directory per row, so files from one row never leak into the next.
    TestDir dir;
    JobPaths job{dir.file("data"), dir.file("status"), dir.file("log")};
    // Each present file is created and given the row's id as both its user and its group.
    for (auto [path, owner] : {std::pair{job.data, c.data}, {job.status, c.status}, {job.log, c.log}}) {
      if (owner < 0) continue;
      // dir.write takes a name inside the directory, so only the last path component is passed.
      dir.write(path.substr(path.rfind('/') + 1), "");
      ::chown(path.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(owner));
    }
    EXPECT_EQ(jobBelongsToInvoker(job, kNobody), c.callers) << c.why;
    // Root owns every combination, including other users' files.
    EXPECT_TRUE(jobBelongsToInvoker(job, kRoot)) << c.why;
  }
}

}  // namespace
