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

const InvokerIds kRoot{0, 0, {}};
const InvokerIds kNobody{65534, 65534, {}};

std::string header(int numPages, std::uint32_t dataLen, bool goodSignature = true) {
  tFaxHdr h;
  if (goodSignature) h.set_signature();
  h.set_num_pages(static_cast<std::int16_t>(numPages));
  h.set_page_num(1);
  h.set_data_len(dataLen);
  return std::string(h.raw.begin(), h.raw.end());
}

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

TEST(CheckDataFile, OpensOnlyWhatTheInvokerMay) {
  TestDir dir;
  ::chmod(dir.path().c_str(), 0755);
  dir.write("good", header(1, 4) + "abcd");
  ::chmod(dir.file("good").c_str(), 0644);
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
  EXPECT_EQ(::geteuid(), 0u);  // the rights came back
  EXPECT_EQ(checkDataFile("", kRoot), 130);
}

TEST(OpenJobStatusFile, CreatesForTheInvokerAndReplacesPlantedFiles) {
  TestDir dir;
  int fd = openJobStatusFile(dir.file("new"), kNobody);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);  // the spooler's kill checks the owner of this file
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(::write(fd, "x\n", 2), 2);
  ::close(fd);

  dir.write("old", "earlier run\n");
  ::chown(dir.file("old").c_str(), 65534, 65534);
  fd = openJobStatusFile(dir.file("old"), kNobody);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "next\n", 5), 5);
  ::close(fd);
  EXPECT_EQ(readWholeFile(dir.file("old")), "earlier run\nnext\n");  // appended, not truncated

  // Planted: a link, a second name of a file, a FIFO, another owner's file.
  dir.write("victim", "keep");
  ::symlink(dir.file("victim").c_str(), dir.file("sym").c_str());
  ::link(dir.file("victim").c_str(), dir.file("hard").c_str());
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  dir.write("others", "planted\n");
  ::chown(dir.file("others").c_str(), 65534, 65534);
  for (const char* name : {"sym", "hard", "fifo", "others"}) {
    fd = openJobStatusFile(dir.file(name), kRoot);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == 0u && st.st_size == 0) << name;
    ::close(fd);
  }
  EXPECT_EQ(readWholeFile(dir.file("victim")), "keep");
  ::mkdir(dir.file("dir").c_str(), 0755);
  EXPECT_LT(openJobStatusFile(dir.file("dir"), kRoot), 0);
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

  EXPECT_FALSE(opens("/dev/null", kRoot));        // a device, but no terminal
  EXPECT_FALSE(opens("/dev/../dev/null", kRoot));  // ".." component
  EXPECT_FALSE(opens("/dev/nonexistent", kRoot));
  EXPECT_FALSE(opens("", kRoot));
  TestDir dir;
  dir.write("plain", "");
  EXPECT_FALSE(opens(dir.file("plain"), kRoot));
}

TEST(OpenDaemonPipe, CreatesAFifoAndMakesItBlocking) {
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
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(::write(fd, "GRAB\n", 5), 5);
  ::close(fd);
  fd = openDaemonPipe(dir.file("_vlpipe"), &made, &err);  // the daemon's pipe, already there
  EXPECT_GE(fd, 0);
  EXPECT_FALSE(made);
  ::close(fd);
  dir.write("plainfile", "");
  EXPECT_LT(openDaemonPipe(dir.file("plainfile"), &made, &err), 0);
}

TEST(JobOwnership, TheDataFileTellsWhoseJobItIs) {
  TestDir dir;
  dir.write("status", "");
  dir.write("data", "");
  EXPECT_TRUE(jobBelongsToInvoker(dir.file("status"), dir.file("data"), kRoot));
  EXPECT_FALSE(jobBelongsToInvoker(dir.file("status"), "", kNobody));
  EXPECT_FALSE(jobBelongsToInvoker("", dir.file("data"), kNobody));
  // Another owner's status file beside the caller's data file does not
  // make the job theirs.
  EXPECT_FALSE(jobBelongsToInvoker(dir.file("status"), dir.file("data"), kNobody));
  ::chown(dir.file("data").c_str(), 65534, 65534);
  EXPECT_TRUE(jobBelongsToInvoker(dir.file("status"), dir.file("data"), kNobody));
  ::chown(dir.file("status").c_str(), 65534, 65534);
  EXPECT_TRUE(jobBelongsToInvoker(dir.file("status"), dir.file("data"), kNobody));
  EXPECT_TRUE(jobBelongsToInvoker(dir.file("missing1"), dir.file("missing2"), kNobody));
}

}  // namespace
