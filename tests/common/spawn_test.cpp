/*
 * Tests spawnProgram and cleanEnvironment by starting real children and checking what they
 * actually received. Most cases run a reporter script that writes its arguments, its sorted
 * environment and its user and group ids into the file named by its first argument. It then prints
 * one line to stdout and one to stderr and exits with 3. Each test compares that report, the exit
 * status and any appended log with the SpawnRequest it built. Other cases cover which descriptors
 * are inherited, refused or failing requests, and returning without waiting.
 */
#include "common/spawn.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// A child that reports what it was given: arguments, environment, ids and
// its open descriptors.
std::string writeReporter(const TestDir& dir) {
  // The script shifts off its first argument, so only the arguments after the output path show up
  // as arg= lines.
  std::string path = dir.write("report.sh",
                               "#!/bin/sh\n"
                               "out=$1; shift\n"
                               "{ for a in \"$@\"; do printf 'arg=[%s]\\n' \"$a\"; done\n"
                               "  env | sort | sed 's/^/env=/'\n"
                               "  printf 'ids=%s:%s\\n' \"$(id -u)\" \"$(id -g)\"\n"
                               "} > \"$out\"\n"
                               "echo to-stdout; echo to-stderr >&2\n"
                               "exit 3\n");
  ::chmod(path.c_str(), 0755);
  ::chmod(dir.path().c_str(), 0777);
  return path;
}

TEST(SpawnProgram, ArgumentsGoThroughUnchangedWithAFixedEnvironment) {
  TestDir dir;
  std::string reporter = writeReporter(dir);
  SpawnRequest r;
  r.path = reporter;
  // Each of the last four arguments holds a space, a command substitution, a semicolon or a glob,
  // and each must arrive as one literal argument.
  r.argv = {"report", dir.file("out"), "a b", "$(touch " + dir.file("pwned") + ")", ";", "*"};
  r.env = {"PATH=/usr/bin:/bin", "LANG=C"};
  SpawnResult res = spawnProgram(r);
  EXPECT_GT(res.pid, 0);
  EXPECT_EQ(res.exitStatus, 3);
  std::string out = readWholeFile(dir.file("out"));
  EXPECT_NE(out.find("arg=[a b]\narg=[$(touch " + dir.file("pwned") + ")]\narg=[;]\narg=[*]\n"), std::string::npos)
      << out;
  // No pwned file shows that no shell expanded the argument before the program ran.
  EXPECT_NE(::access(dir.file("pwned").c_str(), F_OK), 0);
  EXPECT_NE(out.find("env=LANG=C\n"), std::string::npos);
  // HOME is missing because the child gets only r.env, not the test's own environment.
  EXPECT_EQ(out.find("env=HOME="), std::string::npos);
}

TEST(SpawnProgram, OnlyTheStandardDescriptorsAreInherited) {
  TestDir dir;
  int leaked = ::open("/dev/null", O_RDONLY);  // not close-on-exec: must still not reach the child
  SpawnRequest r;
  r.path = "/bin/ls";
  r.argv = {"ls", "/proc/self/fd"};
  r.appendOutputTo = dir.file("fds");
  EXPECT_EQ(spawnProgram(r).exitStatus, 0);
  ::close(leaked);
  EXPECT_EQ(readWholeFile(dir.file("fds")), "0\n1\n2\n3\n");  // 3: the directory ls reads
}

TEST(SpawnProgram, DropsIdsAndAppendsOutput) {
  TestDir dir;
  std::string reporter = writeReporter(dir);
  dir.write("log", "earlier\n");
  ::chmod(dir.file("log").c_str(), 0666);
  SpawnRequest r;
  r.path = reporter;
  r.argv = {"report", dir.file("out")};
  r.env = {"PATH=/usr/bin:/bin"};
  r.uid = 65534;
  r.gid = 65534;
  r.appendOutputTo = dir.file("log");
  SpawnResult res = spawnProgram(r);
  EXPECT_EQ(res.exitStatus, 3);
  EXPECT_NE(readWholeFile(dir.file("out")).find("ids=65534:65534\n"), std::string::npos);
  // Both stdout and stderr go after the existing line, in the order the script wrote them.
  EXPECT_EQ(readWholeFile(dir.file("log")), "earlier\nto-stdout\nto-stderr\n");
}

TEST(SpawnProgram, RefusalsAndFailures) {
  SpawnRequest relative;
  relative.path = "vlspool";
  relative.argv = {"vlspool"};
  EXPECT_EQ(spawnProgram(relative).pid, -1);  // never looked up through PATH

  SpawnRequest missing;
  missing.path = "/nonexistent/program";
  missing.argv = {"program"};
  SpawnResult res = spawnProgram(missing);
  // A program that does not exist still forks: the pid is positive and the failure shows up as
  // exit status 127.
  EXPECT_GT(res.pid, 0);
  EXPECT_EQ(res.exitStatus, 127);

  TestDir dir;
  dir.write("target", "keep");
  ::symlink(dir.file("target").c_str(), dir.file("log").c_str());
  SpawnRequest linkedLog;
  linkedLog.path = "/bin/echo";
  linkedLog.argv = {"echo", "x"};
  linkedLog.appendOutputTo = dir.file("log");
  EXPECT_EQ(spawnProgram(linkedLog).exitStatus, 127);
  EXPECT_EQ(readWholeFile(dir.file("target")), "keep");
}

TEST(SpawnProgram, WithoutWaiting) {
  TestDir dir;
  SpawnRequest r;
  r.path = "/bin/sh";
  r.argv = {"sh", "-c", "sleep 0.2; echo done > " + dir.file("flag")};
  // With wait off, the result carries the pid and an exit status of -1, and the caller has to reap
  // the child itself, as waitpid does below.
  r.wait = false;
  SpawnResult res = spawnProgram(r);
  EXPECT_GT(res.pid, 0);
  EXPECT_EQ(res.exitStatus, -1);
  EXPECT_NE(::access(dir.file("flag").c_str(), F_OK), 0);  // still running
  int status = 0;
  ::waitpid(res.pid, &status, 0);
  EXPECT_EQ(readWholeFile(dir.file("flag")), "done\n");
}

TEST(CleanEnvironment, KeepsOnlyTheListedVariables) {
  char* current[] = {const_cast<char*>("PATH=/evil"), const_cast<char*>("BASH_ENV=/evil/rc"),
                     const_cast<char*>("ENV=/evil/rc"), const_cast<char*>("IFS=x"),
                     const_cast<char*>("LD_PRELOAD=/evil.so"), const_cast<char*>("TZ=Europe/Berlin"),
                     const_cast<char*>("LANG=de_DE.UTF-8"), const_cast<char*>("LC_ALL=C"),
                     const_cast<char*>("LOGNAME=ann"), const_cast<char*>("USER=ann"),
                     const_cast<char*>("TZX=1"), nullptr};
  // PATH is replaced by the given value and comes first; TZ, LANG, LC_ALL, LOGNAME and USER keep
  // their input order. TZX is dropped although it begins with TZ, so names are matched whole.
  EXPECT_EQ(cleanEnvironment("/h/bin:/usr/bin:/bin", current),
            (std::vector<std::string>{"PATH=/h/bin:/usr/bin:/bin", "TZ=Europe/Berlin", "LANG=de_DE.UTF-8", "LC_ALL=C",
                                      "LOGNAME=ann", "USER=ann"}));
}

}  // namespace
