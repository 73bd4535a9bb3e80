/*
 * Tests writeFully: it returns true only after every byte is written, and false with errno set
 * when a write fails.
 */
#include "common/write_fully.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

namespace {

// More than a pipe holds at once, so the writes come back short while a
// reader drains the other end.
TEST(WriteFully, WritesEveryByteThroughShortWrites) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  // One mebibyte is more than the pipe buffers, so writes block or come back short until the
  // reader drains the pipe.
  std::string data(1 << 20, '\0');
  // The bytes vary with their position, so a lost or repeated chunk cannot go unnoticed.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  std::string got;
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

// A zero length succeeds even on descriptor -1, which fails with EBADF as soon as one byte is
// asked for.
TEST(WriteFully, NothingToWriteIsDone) { EXPECT_TRUE(writeFully(-1, "", 0)); }

TEST(WriteFully, AFailedWriteSaysWhy) {
  errno = 0;
  EXPECT_FALSE(writeFully(-1, "x", 1));
  EXPECT_EQ(errno, EBADF);

  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ::close(p[0]);
  // With SIGPIPE ignored, the write to a pipe with no reader fails with EPIPE instead of ending
  // the test process.
  auto old = std::signal(SIGPIPE, SIG_IGN);
  errno = 0;
  EXPECT_FALSE(writeFully(p[1], "x", 1));
  EXPECT_EQ(errno, EPIPE);
  std::signal(SIGPIPE, old);
  ::close(p[1]);
}

}  // namespace
