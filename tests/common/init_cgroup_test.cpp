/*
 * Checks three functions. One parses mountinfo-format text into cgroup and cgroup2 mounts. Another
 * parses id:controllers:path lines of a process's cgroup file. cgroupDirectory joins a cgroup's
 * path onto the mount point of a hierarchy whose root contains it.
 */
#include "common/init_cgroup.h"

#include <gtest/gtest.h>

namespace {

// Seven mount lines. The sysfs and tmpfs lines are dropped, leaving five cgroup entries. The last
// entry has root /lxc/box and an octal-escaped space in its mount point.
const std::string kMountinfo =
    "22 1 0:21 / /sys rw,nosuid - sysfs sysfs rw\n"
    "31 22 0:28 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime shared:9 - cgroup cgroup rw,memory\n"
    "37 31 0:34 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "40 31 0:37 / /sys/fs/cgroup/systemd rw,relatime - cgroup cgroup rw,xattr,name=systemd\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime shared:4 master:1 - cgroup2 cgroup2 rw,nsdelegate\n"
    "50 22 0:40 /lxc/box /mnt/my\\040groups rw - cgroup2 cgroup2 rw\n";

TEST(InitCgroup, MountsOfCgroupFileSystems) {
  auto mounts = parseCgroupMounts(kMountinfo);
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[0].mountPoint, "/sys/fs/cgroup/memory");
  EXPECT_EQ(mounts[0].superOptions, "rw,memory");
  EXPECT_EQ(mounts[3].fsType, "cgroup2");  // the optional fields before "-" skipped
  EXPECT_EQ(mounts[4].root, "/lxc/box");
  EXPECT_EQ(mounts[4].mountPoint, "/mnt/my groups");
  // A line too short to carry the mountinfo fields yields no entry, even with cgroup2 after the
  // separator.
  EXPECT_TRUE(parseCgroupMounts("1 2 3\n- cgroup2\n").empty());
}

TEST(InitCgroup, DirectoryOfProcessOnesCgroups) {
  auto mounts = parseCgroupMounts(kMountinfo);
  // The malformed last line is dropped, leaving five entries.
  auto groups = parseProcCgroup(
      "12:memory:/init.scope\n4:cpu,cpuacct:/\n1:name=systemd:/init.scope\n9:pids:/\n0::/init.scope\nbad line\n");
  ASSERT_EQ(groups.size(), 5u);
  struct Case {
    std::size_t index;
    std::string want;
  } cases[] = {
      {0, "/sys/fs/cgroup/memory/init.scope"},
      {1, "/sys/fs/cgroup/cpu,cpuacct"},
      {2, "/sys/fs/cgroup/systemd/init.scope"},
      {3, ""},  // no pids hierarchy mounted here
      {4, "/sys/fs/cgroup/unified/init.scope"},
  };
  // A cgroup path of "/" gives the mount point with no trailing slash. For the empty controller
  // list, only the cgroup2 mount rooted at / contains /init.scope, so the /lxc/box mount is not
  // chosen.
  for (const auto& c : cases) EXPECT_EQ(cgroupDirectory(groups[c.index], mounts), c.want) << c.index;

  // A mount that shows only part of the tree: a cgroup outside it is not there.
  std::vector<CgroupMount> part = {{"/lxc/box", "/mnt/g", "cgroup2", "rw"}};
  EXPECT_EQ(cgroupDirectory({"0", "", "/lxc/box/init.scope"}, part), "/mnt/g/init.scope");
  EXPECT_EQ(cgroupDirectory({"0", "", "/lxc/box"}, part), "/mnt/g");
  // The mount root must match whole path components: /lxc/boxer is not under /lxc/box, and / lies
  // above that root.
  EXPECT_EQ(cgroupDirectory({"0", "", "/lxc/boxer"}, part), "");
  EXPECT_EQ(cgroupDirectory({"0", "", "/"}, part), "");
}

}  // namespace
