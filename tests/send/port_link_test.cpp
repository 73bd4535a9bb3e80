/*
 * Tests for resolvePortLinks, which follows symbolic links from a port path and returns a verdict
 * (Plain, Followed, TooDeep or Untrusted) together with a path. FakeTree supplies each path's
 * type, bits, owner and link text through a PathLookup, so ownership and write bits can be set
 * freely. The last test runs against the real file system.
 */
#include "send/port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/test_dir.h"

namespace {

// A small file system: each path with its type, bits, owner and link text.
struct FakeTree {
  // Keyed by full path; each PathEntry holds the mode with its type bits, the owner and the link
  // text.
  std::map<std::string, PathEntry> entries;
  void dir(const std::string& p, mode_t bits = 0755, uid_t uid = 0) { entries[p] = {S_IFDIR | bits, uid, ""}; }
  void tty(const std::string& p, uid_t uid = 0) { entries[p] = {S_IFCHR | 0660, uid, ""}; }
  void link(const std::string& p, const std::string& to, uid_t uid = 0) { entries[p] = {S_IFLNK | 0777, uid, to}; }
  // The lambda captures this, so the tree must outlive the lookup. A path not in the map gives
  // nullopt.
  PathLookup look() const {
    return [this](const std::string& p) -> std::optional<PathEntry> {
      auto it = entries.find(p);
      if (it == entries.end()) return std::nullopt;
      return it->second;
    };
  }
};

// Root-owned 0755 directories, except a sticky 01777 /dev/shm, a 0775 /dev/fax and /dev/shm/mine
// owned by uid 65534.
FakeTree standardTree() {
  FakeTree t;
  t.dir("/");
  t.dir("/dev");
  t.dir("/dev/pts");
  t.dir("/dev/serial");
  t.dir("/dev/serial/by-id");
  t.dir("/dev/shm", 01777);
  t.dir("/dev/shm/mine", 0755, 65534);
  t.dir("/dev/fax", 0775);  // a group may write it
  t.tty("/dev/ttyS0");
  t.tty("/dev/ttyUSB0");
  t.tty("/dev/pts/3", 65534);
  t.link("/dev/modem", "ttyS0");
  t.link("/dev/serial/by-id/usb-Modem_1234-if00", "../../ttyUSB0");
  t.link("/dev/abs", "/dev/pts/3");
  t.link("/dev/chain", "modem");
  t.link("/dev/loop1", "loop2");
  t.link("/dev/loop2", "loop1");
  t.link("/dev/shm/mine/modem", "/dev/ttyS0", 65534);  // the user's own link
  t.link("/dev/shm/rootlink", "/dev/ttyS0");          // root's, in a directory all may write
  t.link("/dev/fax/modem", "/dev/ttyS0");             // root's, in a directory a group may write
  t.link("/dev/users", "/dev/shm/mine/tty");          // root's, but leads through the user's directory
  t.tty("/dev/shm/mine/tty", 65534);
  t.link("/dev/pts/link", "3", 65534);
  return t;
}

// Relative link text resolves from the link's own directory, so ../../ttyUSB0 under
// /dev/serial/by-id gives /dev/ttyUSB0. A missing path is Plain. Each verdict other than Followed
// returns the input path unchanged.
TEST(ResolvePortLinks, Table) {
  const FakeTree tree = standardTree();
  struct Case {
    const char* path;
    PortLinkVerdict verdict;
    const char* resolved;
  } cases[] = {
      {"/dev/ttyS0", PortLinkVerdict::Plain, "/dev/ttyS0"},
      {"/dev/pts/3", PortLinkVerdict::Plain, "/dev/pts/3"},
      {"/dev/missing", PortLinkVerdict::Plain, "/dev/missing"},
      {"/dev/modem", PortLinkVerdict::Followed, "/dev/ttyS0"},
      {"/dev/serial/by-id/usb-Modem_1234-if00", PortLinkVerdict::Followed, "/dev/ttyUSB0"},
      {"/dev/abs", PortLinkVerdict::Followed, "/dev/pts/3"},
      {"/dev/chain", PortLinkVerdict::Followed, "/dev/ttyS0"},  // a link to a link
      {"/dev/loop1", PortLinkVerdict::TooDeep, "/dev/loop1"},
      {"/dev/shm/mine/modem", PortLinkVerdict::Untrusted, "/dev/shm/mine/modem"},
      {"/dev/shm/rootlink", PortLinkVerdict::Untrusted, "/dev/shm/rootlink"},
      {"/dev/fax/modem", PortLinkVerdict::Untrusted, "/dev/fax/modem"},
      {"/dev/users", PortLinkVerdict::Untrusted, "/dev/users"},
      {"/dev/pts/link", PortLinkVerdict::Untrusted, "/dev/pts/link"},
  };
  for (const Case& c : cases) {
    PortLink got = resolvePortLinks(c.path, tree.look());
    EXPECT_EQ(got.verdict, c.verdict) << c.path;
    EXPECT_EQ(got.path, c.resolved) << c.path;
  }
}

// Once root is 0777, every link is Untrusted, while a path that is not a link stays Plain.
TEST(ResolvePortLinks, ARootThatOthersMayWriteTrustsNoLink) {
  FakeTree tree = standardTree();
  tree.dir("/", 0777);
  EXPECT_EQ(resolvePortLinks("/dev/modem", tree.look()).verdict, PortLinkVerdict::Untrusted);
  EXPECT_EQ(resolvePortLinks("/dev/ttyS0", tree.look()).verdict, PortLinkVerdict::Plain);
}

TEST(ResolvePortLinks, TheRealFileSystem) {
  // Root's link in root's directories, as the tests run as root.
  TestDir dir;
  ::chmod(dir.path().c_str(), 0755);
  ASSERT_EQ(::symlink("/dev/null", dir.file("modem").c_str()), 0);
  ASSERT_EQ(::symlink("modem", dir.file("again").c_str()), 0);
  bool rootWay = true;
  // Walks up by cutting at the last slash; for /tmp/x that is /tmp/x, then /tmp, then the empty
  // string, so / itself is not checked.
  for (std::string p = dir.path(); !p.empty(); p = p.substr(0, p.rfind('/'))) {
    struct stat st {};
    rootWay = rootWay && ::stat(p.c_str(), &st) == 0 && st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  }
  PortLink got = resolvePortLinks(dir.file("again"));
  if (rootWay) {
    EXPECT_EQ(got.verdict, PortLinkVerdict::Followed);
    EXPECT_EQ(got.path, "/dev/null");
  } else {
    EXPECT_EQ(got.verdict, PortLinkVerdict::Untrusted);  // a temporary directory under a sticky /tmp
  }
  // Handing the first link to uid 65534 makes the whole two-link chain Untrusted.
  ASSERT_EQ(::lchown(dir.file("modem").c_str(), 65534, 65534), 0);
  EXPECT_EQ(resolvePortLinks(dir.file("again")).verdict, PortLinkVerdict::Untrusted);
}

}  // namespace
