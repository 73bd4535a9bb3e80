#include "common/privilege.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/test_dir.h"

namespace {

const InvokerIds kNobody{65534, 65534, {}};

// Runs `fn` in a child so id changes stay out of the test process; the
// child's exit status is fn's result.
int inChild(const std::function<int()>& fn) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(fn());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InvokerRights, SwitchesForTheScopeAndBack) {
  ASSERT_EQ(::geteuid(), 0u) << "needs root";
  TestDir dir;
  dir.write("rootonly", "x");
  ::chmod(dir.file("rootonly").c_str(), 0600);
  ::chmod(dir.path().c_str(), 0755);
  {
    InvokerRights rights(kNobody);
    ASSERT_TRUE(rights.ok());
    EXPECT_EQ(::geteuid(), 65534u);
    EXPECT_EQ(::getegid(), 65534u);
    EXPECT_EQ(::getgroups(0, nullptr), 0);
    EXPECT_LT(::open(dir.file("rootonly").c_str(), O_RDONLY), 0);
  }
  EXPECT_EQ(::geteuid(), 0u);
  EXPECT_EQ(::getegid(), 0u);
  int fd = ::open(dir.file("rootonly").c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  ::close(fd);
}

TEST(InvokerRights, OpenAsInvoker) {
  TestDir dir;
  ::chmod(dir.path().c_str(), 0755);
  dir.write("public", "x");
  ::chmod(dir.file("public").c_str(), 0644);
  dir.write("rootonly", "x");
  ::chmod(dir.file("rootonly").c_str(), 0600);
  ::symlink(dir.file("public").c_str(), dir.file("link").c_str());
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {{"public", true}, {"rootonly", false}, {"link", false}};
  for (const auto& c : cases) {
    int fd = openAsInvoker(kNobody, dir.file(c.name).c_str(), O_RDONLY);
    EXPECT_EQ(fd >= 0, c.opens) << c.name;
    if (fd >= 0) ::close(fd);
  }
  EXPECT_EQ(::geteuid(), 0u);
}

TEST(InvokerRights, WithoutRootNothingIsDoneForAnotherUser) {
  // A process already running as nobody cannot act as someone else.
  int result = inChild([] {
    if (!dropPrivilegesPermanently(65534, 65534)) return 10;
    InvokerRights other(InvokerIds{1, 1, {}});
    InvokerRights same(InvokerIds{65534, 65534, {}});
    return (other.ok() ? 1 : 0) + (same.ok() ? 2 : 0);
  });
  EXPECT_EQ(result, 2);
}

TEST(DropPrivileges, IsFinal) {
  int result = inChild([] {
    if (!dropPrivilegesPermanently(65534, 65534)) return 1;
    uid_t r, e, s;
    ::getresuid(&r, &e, &s);
    if (r != 65534 || e != 65534 || s != 65534) return 2;
    if (::setuid(0) == 0 || ::seteuid(0) == 0) return 3;
    if (::getgroups(0, nullptr) != 1) return 4;  // only the target group is left
    return 0;
  });
  EXPECT_EQ(result, 0);
  // A process that is not root cannot drop to another user: the drop reports it.
  result = inChild([] {
    if (!dropPrivilegesPermanently(65534, 65534)) return 1;
    return dropPrivilegesPermanently(1, 1) ? 0 : 5;
  });
  EXPECT_EQ(result, 5);
}

TEST(BecomeRoot, FromASetuidLikeState) {
  // Real uid nobody, effective and saved uid 0: what a setuid-root program sees.
  int result = inChild([] {
    if (::setresuid(65534, 0, 0) != 0) return 1;
    if (!becomeRoot()) return 2;
    return ::getuid() == 0 && ::geteuid() == 0 ? 0 : 3;
  });
  EXPECT_EQ(result, 0);
  result = inChild([] {
    if (!dropPrivilegesPermanently(65534, 65534)) return 1;
    return becomeRoot() ? 2 : 0;
  });
  EXPECT_EQ(result, 0);
}

TEST(CaptureInvoker, RealIds) {
  int result = inChild([] {
    if (::setresgid(65534, 0, 0) != 0 || ::setresuid(65534, 0, 0) != 0) return 1;
    InvokerIds ids = captureInvoker();
    return ids.uid == 65534 && ids.gid == 65534 ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
