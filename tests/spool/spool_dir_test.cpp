/*
 * Tests the spool directory layer: splitting and joining queue text into lines that keep their own
 * line feeds, the owner and permission checks that open makes, the checks on the queue file,
 * replacement of the whole queue, and rewriting a single line in place. Most tests first open a
 * scratch directory owned by the effective user, then work on the file named "queue" inside it.
 * After a replacement, whether it succeeds or fails, no "nqueue" file may be left beside it.
 */
#include "spool/spool_dir.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// Empty text gives no lines, and joining gives back the exact input, so a queue that is read and
// written unchanged keeps its bytes; "\n\n" counts as two empty lines.
TEST(SpoolDir, LinesKeepTheirBytes) {
  struct Case {
    std::string content;
    std::size_t count;
    std::string joined;
  } cases[] = {
      {"", 0, ""},
      {"a\nb\n", 2, "a\nb\n"},
      {"a\nb", 2, "a\nb"},  // a last line without a line feed stays so...
      {"\n\n", 2, "\n\n"},
  };
  for (const auto& c : cases) {
    QueueLines lines = splitQueueLines(c.content);
    EXPECT_EQ(lines.size(), c.count);
    EXPECT_EQ(joinQueueLines(lines), c.joined);
  }
  QueueLines lines = splitQueueLines("a\nb");
  // Once a line follows one that lacks a line feed, the join adds one: "a\nb" plus "c\n" becomes
  // "a\nb\nc\n".
  lines.push_back("c\n");  // ...until a line follows it
  EXPECT_EQ(joinQueueLines(lines), "a\nb\nc\n");
}

// open refuses a directory that others may write (group write at 0775, world write even with the
// sticky bit at 01777), and refuses a symbolic link even when its target is 0755.
TEST(SpoolDir, OpenChecksWhoMayWrite) {
  struct Case {
    mode_t mode;
    bool link;
    SpoolDir::OpenResult want;
  } cases[] = {
      {0755, false, SpoolDir::OpenResult::Ok},
      {0775, false, SpoolDir::OpenResult::Unsafe},
      {01777, false, SpoolDir::OpenResult::Unsafe},
      {0755, true, SpoolDir::OpenResult::Unsafe},
  };
  for (const auto& c : cases) {
    TestDir dir;
    // chmod sets the mode after mkdir because the umask could clear bits in the mode given to
    // mkdir.
    mkdir(dir.file("real").c_str(), 0700);
    chmod(dir.file("real").c_str(), c.mode);
    std::string path = dir.file("real");
    if (c.link) {
      symlink(path.c_str(), dir.file("link").c_str());
      path = dir.file("link");
    }
    SpoolDir sd;
    EXPECT_EQ(sd.open(path, geteuid()), c.want) << std::oct << c.mode;
  }
  SpoolDir sd;
  EXPECT_EQ(sd.open("/nonexistent/spool", 0), SpoolDir::OpenResult::Missing);
  TestDir dir;
  // The directory belongs to the test user, so naming any other uid as its owner makes it Unsafe.
  EXPECT_EQ(sd.open(dir.path(), geteuid() + 1), SpoolDir::OpenResult::Unsafe);  // owned by someone else
}

TEST(SpoolDir, QueueSafety) {
  TestDir dir;
  SpoolDir sd;
  ASSERT_EQ(sd.open(dir.path(), geteuid()), SpoolDir::OpenResult::Ok);
  // A queue that does not exist yet counts as safe; one that anyone may write, or a symbolic link,
  // does not.
  EXPECT_TRUE(sd.queueIsSafe());  // absent
  std::string q = dir.write("queue", "x\n");
  chmod(q.c_str(), 0644);
  EXPECT_TRUE(sd.queueIsSafe());
  chmod(q.c_str(), 0666);
  EXPECT_FALSE(sd.queueIsSafe());
  unlink(q.c_str());
  symlink("/etc/passwd", q.c_str());
  EXPECT_FALSE(sd.queueIsSafe());
  QueueLines lines;
  EXPECT_EQ(sd.readQueue(lines), SpoolDir::ReadResult::Error);  // a link is never followed
}

TEST(SpoolDir, ReplaceIsAllOrNothing) {
  TestDir dir;
  SpoolDir sd;
  ASSERT_EQ(sd.open(dir.path(), geteuid()), SpoolDir::OpenResult::Ok);
  dir.write("queue", "old\n");
  // With the umask at 0, the 0644 checked below must come from replaceQueue itself.
  mode_t old = umask(0);
  ASSERT_TRUE(sd.replaceQueue({"new\n", "lines\n"}));
  umask(old);
  EXPECT_EQ(readWholeFile(dir.file("queue")), "new\nlines\n");
  struct stat st {};
  stat(dir.file("queue").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_NE(access(dir.file("nqueue").c_str(), F_OK), 0);

  // A write that fails (a file size limit, as a full disk would) leaves the
  // old queue and no new copy.
  std::string big(1 << 20, 'x');
  // SIGXFSZ is ignored so that passing the limit makes the write fail with EFBIG instead of
  // killing the test. The limit and the handler are restored before any expectation runs.
  struct sigaction ign {}, prev {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ign, &prev);
  struct rlimit lim {}, prevLim {};
  getrlimit(RLIMIT_FSIZE, &prevLim);
  lim.rlim_cur = 4096;
  lim.rlim_max = prevLim.rlim_max;
  setrlimit(RLIMIT_FSIZE, &lim);
  bool ok = sd.replaceQueue({big});
  // errno is saved at once, since the setrlimit and sigaction calls that follow may change it.
  int err = errno;
  setrlimit(RLIMIT_FSIZE, &prevLim);
  sigaction(SIGXFSZ, &prev, nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, EFBIG);
  EXPECT_EQ(readWholeFile(dir.file("queue")), "new\nlines\n");
  EXPECT_NE(access(dir.file("nqueue").c_str(), F_OK), 0);
}

TEST(SpoolDir, LineInPlaceOnlyOverTheSameLineOfTheSameLength) {
  TestDir dir;
  SpoolDir sd;
  ASSERT_EQ(sd.open(dir.path(), geteuid()), SpoolDir::OpenResult::Ok);
  const QueueLines lines = {"first\n", "second\n", "third\n"};
  EXPECT_EQ(lineOffset(lines, 0), 0);
  EXPECT_EQ(lineOffset(lines, 2), 13);
  struct Case {
    std::string onDisk;  // the queue as it is when the line is written
    std::string newLine;
    bool ok;
    int err;
    std::string after;
  } cases[] = {
      {"first\nsecond\nthird\n", "SECOND\n", true, 0, "first\nSECOND\nthird\n"},
      {"first\nsecond\nthird\n", "longer line\n", false, EINVAL, "first\nsecond\nthird\n"},
      {"first\nsecond\nthird\n", "sec\n", false, EINVAL, "first\nsecond\nthird\n"},
      // The queue is not the one the lines came from: nothing is written.
      {"frst\nsecond\nthird\n", "SECOND\n", false, ESTALE, "frst\nsecond\nthird\n"},
      {"first\nsec", "SECOND\n", false, ESTALE, "first\nsec"},
  };
  for (const auto& c : cases) {
    dir.write("queue", c.onDisk);
    errno = 0;
    // The lines passed in are the ones the caller read. The write happens only when the file still
    // matches them and the new line has the old line's length; otherwise errno is ESTALE or
    // EINVAL.
    EXPECT_EQ(sd.rewriteLineInPlace(lines, 1, c.newLine), c.ok) << c.newLine;
    if (!c.ok) {
      EXPECT_EQ(errno, c.err) << c.newLine;
    }
    EXPECT_EQ(readWholeFile(dir.file("queue")), c.after);
  }
  // ENOSPC, EDQUOT and EFBIG, the errors from a full disk, a quota or a size limit, count as a
  // lack of room; other errors and 0 do not.
  EXPECT_TRUE(isLackOfRoom(ENOSPC) && isLackOfRoom(EDQUOT) && isLackOfRoom(EFBIG));
  EXPECT_FALSE(isLackOfRoom(EACCES) || isLackOfRoom(EIO) || isLackOfRoom(0));
}

}  // namespace
