#include "process_identity.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/test_dir.h"

namespace {

TEST(ProcessIdentity, LastProcIdLine) {
  struct Case {
    std::string content;
    std::optional<long> want;
  } cases[] = {
      {"STATUS: INITIALIZE\nPROCID: 42\n", 42},
      {"PROCID: 42\nSTATUS: x\nPROCID: 77\nSTATUS: y\n", 77},
      {"STATUS: DEFERRED 5 MINUTES FOR SENDING\tPROCID:          99 @ 10:00\n", std::nullopt},
      {"PROCID: 12x\n", std::nullopt},
      {"PROCID: 42\nPROCID: junk\n", std::nullopt},  // the last one counts, even when it is no number
      {"", std::nullopt},
      {"PROCID: 5", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(lastProcId(c.content), c.want) << c.content;
}

// A process that runs /bin/sh and holds a file open on descriptor 7.
class Holder {
 public:
  explicit Holder(const std::string& file) {
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", ("exec 7<'" + file + "'; while :; do sleep 1; done").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    // The shell has opened the file once its descriptor 7 names it.
    const std::string fd7 = "/proc/" + std::to_string(pid_) + "/fd/7";
    char target[4096];
    for (int i = 0; i < 200; ++i, usleep(50000)) {
      ssize_t n = readlink(fd7.c_str(), target, sizeof target);
      if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == file) break;
    }
  }
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  int waitStatus() {
    int st = 0;
    waitpid(pid_, &st, 0);
    return st;
  }

 private:
  pid_t pid_;
};

TEST(ProcessIdentity, LiveSenderNeedsTheProgramAndTheOpenFile) {
  TestDir dir;
  std::string statusPath = dir.write("status", "PROCID: 1\n"), otherPath = dir.write("other", "");
  struct stat status {}, other {};
  ASSERT_EQ(stat(statusPath.c_str(), &status), 0);
  ASSERT_EQ(stat(otherPath.c_str(), &other), 0);
  char shell[4096];
  ssize_t n = readlink("/proc/self/exe", shell, sizeof shell);  // any path of a real program will do
  ASSERT_GT(n, 0);
  Holder h(statusPath);
  ProcInspector inspector;
  EXPECT_TRUE(inspector.isLiveSender(h.pid(), "/bin/sh", status));
  EXPECT_FALSE(inspector.isLiveSender(h.pid(), std::string(shell, static_cast<std::size_t>(n)), status));
  EXPECT_FALSE(inspector.isLiveSender(h.pid(), "/bin/sh", other));
  EXPECT_FALSE(inspector.isLiveSender(1, "/bin/sh", status));

  bool verified = true;
  EXPECT_EQ(inspector.terminateSender(h.pid(), "/bin/sh", other, verified), 0);
  EXPECT_FALSE(verified);
  EXPECT_TRUE(inspector.isLiveSender(h.pid(), "/bin/sh", status));  // still running
  EXPECT_EQ(inspector.terminateSender(h.pid(), "/bin/sh", status, verified), 0);
  EXPECT_TRUE(verified);
  int st = h.waitStatus();
  ASSERT_TRUE(WIFSIGNALED(st));
  EXPECT_EQ(WTERMSIG(st), SIGTERM);
  EXPECT_FALSE(inspector.isLiveSender(h.pid(), "/bin/sh", status));
}

TEST(ProcessIdentity, StatusFileIsNeverReachedThroughALink) {
  TestDir dir;
  dir.write("real", "PROCID: 9\n");
  ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("link").c_str()), 0);
  EXPECT_TRUE(readStatusFile(dir.path(), "real"));
  EXPECT_FALSE(readStatusFile(dir.path(), "link"));
  EXPECT_FALSE(readStatusFile(dir.path(), "absent"));
}

TEST(ProcessIdentity, AHugeStatusFileIsReadOnlyAtItsEnd) {
  // 3 GB of holes, then the last run's lines: the size costs nothing, and
  // the last PROCID is still found.
  TestDir dir;
  std::string path = dir.write("big", "PROCID: 11\n");
  ASSERT_EQ(truncate(path.c_str(), 3LL << 30), 0);
  FILE* f = fopen(path.c_str(), "a");
  ASSERT_TRUE(f);
  fputs("\nSTATUS: INITIALIZE\nPROCID: 4321\nSTATUS: SENDING\n", f);
  fclose(f);
  auto sf = readStatusFile(dir.path(), "big");
  ASSERT_TRUE(sf);
  EXPECT_LE(sf->content.size(), kStatusTail);
  EXPECT_EQ(lastProcId(sf->content), 4321);
  // A line cut by the bound is left out, not read as a shorter line.
  std::string cut = std::string(kStatusTail - 5, 'x') + "\nPROCID: 77\n";
  dir.write("cut", "PROCID: 123456\n" + cut);
  sf = readStatusFile(dir.path(), "cut");
  ASSERT_TRUE(sf);
  EXPECT_EQ(lastProcId(sf->content), 77);
  dir.write("cut", "PROCID: 99" + std::string(kStatusTail, 'x') + "\n");
  sf = readStatusFile(dir.path(), "cut");
  ASSERT_TRUE(sf);
  EXPECT_EQ(lastProcId(sf->content), std::nullopt);
}

}  // namespace
