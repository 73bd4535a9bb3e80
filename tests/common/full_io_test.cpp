/*
 * Checks the helpers that read or write a whole buffer over pipes and files. They keep going
 * through short transfers, and on failure they return with errno set to the cause. The At variants
 * use an explicit offset and leave the descriptor's own position where it was.
 */
#include "common/full_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "tests/support/test_dir.h"

namespace {

// More than a pipe holds at once, so the writes come back short while a
// reader drains the other end.
TEST(WriteFully, WritesEveryByteThroughShortWrites) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // One MiB of bytes patterned by position, i*7 plus i/251, so a lost, repeated or reordered chunk
  // shows up in the final comparison.
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  std::string got;
  // The reader thread drains until read returns 0, which happens only after the write end is
  // closed. That is why close(p[1]) comes before join; otherwise the test would hang.
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(p[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(writeFully(p[1], data.data(), data.size()));
  ::close(p[1]);
  reader.join();
  ::close(p[0]);
  EXPECT_TRUE(got == data);
}

// A zero length succeeds without using the descriptor, even an invalid one.
TEST(WriteFully, NothingToWriteIsDone) { EXPECT_TRUE(writeFully(-1, "", 0)); }

TEST(WriteFully, AFailedWriteSaysWhy) {
  errno = 0;
  EXPECT_FALSE(writeFully(-1, "x", 1));
  EXPECT_EQ(errno, EBADF);

  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);
  // With SIGPIPE ignored, writing into a pipe with no reader fails with EPIPE instead of ending
  // the process. The previous handler is restored afterwards.
  auto old = std::signal(SIGPIPE, SIG_IGN);
  errno = 0;
  EXPECT_FALSE(writeFully(p[1], "x", 1));
  EXPECT_EQ(errno, EPIPE);
  std::signal(SIGPIPE, old);
  ::close(p[1]);
}

TEST(WriteFully, AtAnOffsetLeavesTheRestAndTheFileOffset) {
  TestDir dir;
  int fd = ::open(dir.write("f", "0123456789").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Writes "abc" at offset 4 over "456".
  EXPECT_TRUE(writeFullyAt(fd, "abc", 3, 4));
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  char buf[16] = {};
  // Reading from offset 0 shows the position was not moved. Asking for 16 bytes returns 10 because
  // the file ends there.
  EXPECT_EQ(readFully(fd, buf, sizeof buf), 10u);
  EXPECT_EQ(std::string(buf, 10), "0123abc789");
  errno = 0;
  EXPECT_FALSE(writeFullyAt(-1, "x", 1, 0));
  EXPECT_EQ(errno, EBADF);
  ::close(fd);
}

// The reads come in pieces as a writer feeds the pipe; the count stops
// short only at the end of the data.
TEST(ReadFully, GathersPiecesUntilTheEnd) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // Ten writes of five bytes, 50 in all, with yields between them so the reader may receive them
  // in pieces.
  std::thread writer([&] {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(::write(p[1], "abcde", 5), 5);
      std::this_thread::yield();
    }
    ::close(p[1]);
  });
  char buf[64];
  EXPECT_EQ(readFully(p[0], buf, 20), 20u);
  EXPECT_EQ(std::string(buf, 20), "abcdeabcdeabcdeabcde");
  // The remaining 30 bytes arrive once the writer closes its end, and after that an empty pipe at
  // end of data gives 0.
  EXPECT_EQ(readFully(p[0], buf, sizeof buf), 30u);
  writer.join();
  EXPECT_EQ(readFully(p[0], buf, sizeof buf), 0u);
  ::close(p[0]);

  errno = 0;
  EXPECT_EQ(readFully(-1, buf, 1), 0u);
  EXPECT_EQ(errno, EBADF);
}

TEST(ReadFully, AtAnOffsetLeavesTheFileOffset) {
  TestDir dir;
  int fd = ::open(dir.write("f", "0123456789").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[16] = {};
  EXPECT_EQ(readFullyAt(fd, buf, 3, 4), 3u);
  EXPECT_EQ(std::string(buf, 3), "456");
  // Presetting a nonzero errno shows readFullyAt sets it to 0 when it stops at end of file. From
  // offset 7, only 3 of the 16 requested bytes remain.
  errno = EINTR;
  EXPECT_EQ(readFullyAt(fd, buf, sizeof buf, 7), 3u);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(errno, 0);  // the file ended: no failure
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0);
  ::close(fd);
  errno = 0;
  EXPECT_EQ(readFullyAt(-1, buf, 1, 0), 0u);
  EXPECT_EQ(errno, EBADF);
}

}  // namespace
