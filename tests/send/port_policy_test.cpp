/*
 * Tests the rules that decide which serial ports a run may use. devicesLinePort takes the port
 * from a devices line, and portAllowedFor limits a non-root caller to the configured ports.
 * readConfiguredPorts reads the devices files named in a home directory, keeps ports only from
 * files root owns and alone may write, and lists every other file with its reason.
 * devicesFileNames builds the list of files to read from the -f options.
 */
#include "send/port_policy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_dir.h"

namespace {

// The port ends at the first colon or whitespace, leading whitespace is skipped, and a bare name
// gets /dev/ in front. An empty field gives an empty port.
TEST(DevicesLinePort, Table) {
  struct Case {
    const char* line;
    const char* port;
  } cases[] = {
      {"/dev/ttyS1:CLASS2,GENERIC,1.0:9600:9600:1:2:IBMCOM:+1 555 0100", "/dev/ttyS1"},
      {"ttyS0:SIMTEC,FAX2:9600", "/dev/ttyS0"},  // "/dev/" in front, as -d and the devices line do
      {"\t/dev/pts/3\tX", "/dev/pts/3"},
      {"", ""},
      {":::", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(devicesLinePort(c.line), c.port) << c.line;
}

// Only exact matches count: /dev/ttyS10 and /dev/ttyS are refused though they share a prefix with
// /dev/ttyS1. Uid 0 may use any port, and an empty list refuses every non-root caller.
TEST(PortAllowedFor, OnlyConfiguredPortsForUsersAnyForRoot) {
  const std::vector<std::string> configured{"/dev/ttyS1", "/dev/ttyS2"};
  struct Case {
    uid_t uid;
    const char* port;
    bool allowed;
  } cases[] = {
      {65534, "/dev/ttyS1", true},  {65534, "/dev/ttyS2", true},
      {65534, "/dev/pts/4", false},  // the caller's own pseudo terminal
      {65534, "/dev/tty", false},    // the caller's controlling terminal
      {65534, "/dev/ttyS10", false}, {65534, "/dev/ttyS", false}, {65534, "", false},
      {0, "/dev/pts/4", true},  // root's runs keep -d free
  };
  for (const auto& c : cases) EXPECT_EQ(portAllowedFor(c.uid, c.port, configured), c.allowed) << c.uid << c.port;
  EXPECT_FALSE(portAllowedFor(65534, "/dev/ttyS1", {}));
}

TEST(ConfiguredPorts, OnlyRootsOwnDevicesFilesInARootOnlyHome) {
  TestDir dir;
  ::chmod(dir.path().c_str(), 0755);
  // Only the first line of a file is read, so ttyS7 never appears.
  dir.write("device.fax", "/dev/ttyS0:CLASS2,GENERIC,1.0:9600:9600:1:2\nttyS7:second line not read\n");
  dir.write("line2", "ttyS1:SIMTEC,FAX2");
  dir.write("users", "ttyS2:SIMTEC");
  ::chown(dir.file("users").c_str(), 65534, 65534);
  dir.write("groupwritable", "ttyS3:SIMTEC");
  ::chmod(dir.file("groupwritable").c_str(), 0664);
  dir.write("linked", "ttyS4:SIMTEC");
  ::link(dir.file("linked").c_str(), dir.file("linked2").c_str());
  ::symlink(dir.file("line2").c_str(), dir.file("symlink").c_str());
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  for (const char* f : {"device.fax", "line2", "linked"}) ::chmod(dir.file(f).c_str(), 0644);
  ::chmod(dir.file("users").c_str(), 0644);

  EXPECT_EQ(readConfiguredPorts(dir.path(), {"device.fax", "line2"}).ports,
            (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS1"}));
  // Neither an empty name nor one leaving the home gives a port.
  for (const char* name : {"users", "groupwritable", "linked", "symlink", "fifo", "missing", "../x", ""})
    EXPECT_TRUE(readConfiguredPorts(dir.path(), {name}).ports.empty()) << name;
  // A home others may write: nothing in it is the administrator's word.
  ::chmod(dir.path().c_str(), 0777);
  EXPECT_TRUE(readConfiguredPorts(dir.path(), {"device.fax"}).ports.empty());
  ::chmod(dir.path().c_str(), 0755);
  ::chown(dir.path().c_str(), 65534, 65534);
  // A home owned by another user gives nothing, even with 0755 bits.
  EXPECT_TRUE(readConfiguredPorts(dir.path(), {"device.fax"}).ports.empty());
}

TEST(ConfiguredPorts, EachFileSetAsideWithItsReason) {
  TestDir dir;
  ::chmod(dir.path().c_str(), 0755);
  dir.write("device.fax", "ttyS0:SIMTEC");
  dir.write("users", "ttyS2:SIMTEC");
  ::chown(dir.file("users").c_str(), 65534, 65534);
  dir.write("faxadmin", "ttyS3:SIMTEC");  // 0664 for a fax-admin group
  dir.write("linked", "ttyS4:SIMTEC");
  ::link(dir.file("linked").c_str(), dir.file("linked2").c_str());
  ::symlink(dir.file("device.fax").c_str(), dir.file("symlink").c_str());
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  for (const char* f : {"device.fax", "users", "linked"}) ::chmod(dir.file(f).c_str(), 0644);
  ::chmod(dir.file("faxadmin").c_str(), 0664);
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {
      {"users", "it is not root's"},
      {"faxadmin", "it is writable by others than root"},
      {"linked", "it has more than one link"},
      {"symlink", "it is a symbolic link"},
      {"fifo", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    // The missing file is skipped without a reason; only the bad file is set aside.
    ConfiguredPorts got = readConfiguredPorts(dir.path(), {"device.fax", c.name, "missing"});
    EXPECT_EQ(got.ports, std::vector<std::string>{"/dev/ttyS0"}) << c.name;
    ASSERT_EQ(got.setAside.size(), 1u) << c.name;
    EXPECT_EQ(got.setAside[0].path, dir.file(c.name));
    EXPECT_STREQ(got.setAside[0].why, c.why);
  }
  ::chmod(dir.path().c_str(), 0775);
  // A group-writable home sets aside even the good file, with the home's own reason.
  ConfiguredPorts open = readConfiguredPorts(dir.path(), {"device.fax"});
  EXPECT_TRUE(open.ports.empty());
  ASSERT_EQ(open.setAside.size(), 1u);
  EXPECT_STREQ(open.setAside[0].why, "the product home is writable by others than root");
}

// The default name leads, each -f name follows in order, a -f naming the default is not repeated,
// and other options are ignored.
TEST(DevicesFileNames, TheDefaultAndEachDashF) {
  std::vector<OptionToken> tokens{{'x', "job"}, {'f', "line2"}, {'d', "ttyS1"}, {'f', "device.fax"}, {'f', "line3"}};
  EXPECT_EQ(devicesFileNames(tokens), (std::vector<std::string>{"device.fax", "line2", "line3"}));
  EXPECT_EQ(devicesFileNames({}), (std::vector<std::string>{"device.fax"}));
}

}  // namespace
