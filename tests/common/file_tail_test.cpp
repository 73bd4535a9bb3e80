#include "common/file_tail.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/test_dir.h"

namespace {

TEST(ReadTailLines, KeepsTheWholeLinesOfTheLastBytes) {
  struct Case {
    const char* content;
    std::size_t max;
    const char* lines;
  };
  const Case cases[] = {
      {"", 16, ""},
      {"a\nb\n", 16, "a\nb\n"},             // smaller than the bound: all of it
      {"aaa\nbb\ncc\n", 10, "aaa\nbb\ncc\n"},  // exactly the bound
      {"aaa\nbb\ncc\n", 6, "bb\ncc\n"},        // the bound falls on a line start
      {"aaa\nbb\ncc\n", 5, "cc\n"},            // the bound cuts a line: left out
      {"aaa\nbb\ncc\n", 7, "bb\ncc\n"},        // the bound falls just after a line feed
      {"aa\nbbb", 5, "bbb"},                   // a last line without its line feed
      {"xxxxxxxxxx", 4, ""},                   // one line longer than the bound
  };
  TestDir dir;
  for (const auto& c : cases) {
    int fd = ::open(dir.write("f", c.content).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string out = "old";
    off_t end = -1;
    EXPECT_TRUE(readTailLines(fd, c.max, out, &end)) << c.content << " " << c.max;
    EXPECT_EQ(out, c.lines) << c.content << " " << c.max;
    EXPECT_EQ(end, static_cast<off_t>(std::string(c.content).size())) << c.content << " " << c.max;
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
    ::close(fd);
  }
}

TEST(ReadTailLines, AFileThatCannotBeReadSaysWhy) {
  std::string out;
  errno = 0;
  EXPECT_FALSE(readTailLines(-1, 16, out));
  EXPECT_EQ(errno, EBADF);

  TestDir dir;
  int fd = ::open(dir.write("f", "a\nb\n").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  errno = 0;
  EXPECT_FALSE(readTailLines(fd, 16, out));
  EXPECT_EQ(errno, EBADF);
  ::close(fd);
}

}  // namespace
