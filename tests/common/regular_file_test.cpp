/*
 * Checks keepIfRegularFile, which returns the descriptor unchanged for a regular file and
 * otherwise closes it and returns -1.
 */
#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/test_dir.h"

namespace {

// F_GETFD fails with EBADF only on a descriptor that is not open, so any other outcome counts as
// open.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(KeepIfRegularFile, KeepsRegularFilesAndClosesTheRest) {
  TestDir dir;
  dir.write("plain", "data");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"regular file", dir.file("plain"), true},
      {"FIFO", dir.file("fifo"), false},
      {"directory", dir.path(), false},
      {"character device", "/dev/null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // O_NONBLOCK lets the FIFO open for reading without waiting for a writer.
    int fd = ::open(c.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int kept = keepIfRegularFile(fd);
    if (c.kept) {
      EXPECT_EQ(kept, fd);
      EXPECT_TRUE(isOpen(fd));
      ::close(fd);
    } else {
      EXPECT_EQ(kept, -1);
      EXPECT_FALSE(isOpen(fd));
    }
  }
}

// An input of -1 returns -1 without any other effect being checked.
TEST(KeepIfRegularFile, AFailedOpenStaysFailed) { EXPECT_EQ(keepIfRegularFile(-1), -1); }

}  // namespace
