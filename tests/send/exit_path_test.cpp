#include "send/exit_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/job_status.h"
#include "send/error_texts.h"
#include "send/handover.h"
#include "send/sender_context.h"
#include "send/spool_report.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

TEST(JobStatus, FromFinalError) {
  struct Case {
    int finalError, jobStatus;
  } cases[] = {{0, 7},   {150, 9}, {151, 2},  {152, 3}, {153, 10}, {158, 11}, {154, 1},
               {159, 1}, {9999, 1}, {54, 1}, {171, 1}, {176, 1},  {-1, 1}};
  for (const auto& c : cases) EXPECT_EQ(jobStatusFor(c.finalError), c.jobStatus) << c.finalError;
}

// The table's text for `code`; null when the table has none.
const char* tableTextOf(int code) {
  for (const ErrorText& e : ErrorTextTable)
    if (e.code == code) return e.text;
  return nullptr;
}

TEST(ErrorTextTable, ShapeAndTheSendersTexts) {
  std::set<int> codes;
  for (const ErrorText& e : ErrorTextTable) {
    EXPECT_TRUE(codes.insert(e.code).second) << "twice: " << e.code;
    EXPECT_NE(std::string(e.text), "");
  }
  EXPECT_EQ(codes.size(), 110u);
  EXPECT_EQ(ErrorTextTable[0].code, 126);
  EXPECT_EQ(ErrorTextTable[38].code, 164);
  EXPECT_EQ(ErrorTextTable[39].code, 176);  // right after 164
  EXPECT_EQ(ErrorTextTable[40].code, 165);
  EXPECT_EQ(ErrorTextTable[69].code, 0);    // the hang-up codes follow 194
  EXPECT_EQ(ErrorTextTable[109].code, 9999);
  EXPECT_STREQ(tableTextOf(131), "File specified is not a PelmarFax format file");
  EXPECT_STREQ(tableTextOf(176), "Cannot grab the device port");
  EXPECT_STREQ(tableTextOf(52), "MPS transmitted three times, no response received");
  EXPECT_STREQ(tableTextOf(9999), "**** UNKNOWN ERROR - NOT DEFINED ****");
  EXPECT_EQ(tableTextOf(195), nullptr);
}

TEST(ErrorTextTable, EveryDocumentedTextByteForByte) {
  // The order of the records: 126 to 164, 176, 165 to 175, 177 to 194, the
  // hang-up codes, 9999.
  std::vector<int> order;
  for (int c = 126; c <= 164; ++c) order.push_back(c);
  order.push_back(176);
  for (int c = 165; c <= 175; ++c) order.push_back(c);
  for (int c = 177; c <= 194; ++c) order.push_back(c);
  for (int c : {0, 1, 2, 3, 10, 11, 20, 21, 22, 23, 24, 25, 26, 27, 28, 40, 43, 50, 51, 52, 53, 54, 55, 56, 57, 58,
                70, 71, 72, 73, 74, 90, 91, 92, 93, 94, 100, 101, 102, 103})
    order.push_back(c);
  order.push_back(9999);
  ASSERT_EQ(order.size(), kErrorTextCount);
  for (std::size_t i = 0; i < kErrorTextCount; ++i) EXPECT_EQ(ErrorTextTable[i].code, order[i]) << i;

  // Every text the documentation of the codes gives.
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "Call completed successfully"},
      {52, "MPS transmitted three times, no response received"},
      {53, "MPS transmitted, invalid response received"},
      {54, "EOP transmitted three times, no response received"},
      {55, "EOP transmitted, invalid response received"},
      {56, "EOM transmitted three times, no response received"},
      {57, "EOM transmitted, invalid response received"},
      {103, "Unable to continue after PIN/PIP"},
      {126, "Cannot open or find the /etc/PelmarFax file"},
      {127, "Cannot create the debug log file"},
      {128, "Cannot open send status file"},
      {129, "Out of retries"},
      {130, "Cannot open fax data file"},
      {131, "File specified is not a PelmarFax format file"},
      {132, "No files specified for sending"},
      {133, "Cannot access the specified device port"},
      {134, "Cannot find modem capability entry - INVALID MODEM"},
      {135, "Invalid modem initialization (data) baud rate"},
      {136, "Invalid modem fax baud rate"},
      {137, "Invalid handshake mode requested"},
      {138, "Cannot initialize modem with initialization string 1"},
      {139, "Cannot initialize modem with initialization string 2"},
      {140, "Cannot open the device port for sending"},
      {141, "Cannot fdopen the device port"},
      {142, "Cannot set the modem port into data mode"},
      {143, "Cannot allocate adequate RAM for page buffer"},
      {144, "Fax data file no longer available for open"},
      {145, "Failed to set fax vertical resolution"},
      {146, "Dialing unsuccessful"},
      {147, "Current page length = 0"},
      {148, "Could not write current page block to device"},
      {149, "Could not read second or subsequent pages"},
      {150, "Cannot transmit, received a voice answer"},
      {151, "Cannot transmit, line busy"},
      {152, "Cannot transmit, no dialtone"},
      {153, "Cannot transmit, received a data modem answer"},
      {154, "Transmission aborted by remote"},
      {155, "Failed to set the device data baud rate"},
      {156, "Failed to set the device fax baud rate"},
      {157, "Failed to set the device handshake mode"},
      {158, "Received SIGTERM, terminating"},
      {159, "Received SIGUSR1, terminating"},
      {160, "Cannot create device lock file"},
      {161, "The device port is locked"},
      {162, "Send deferred, receive in progress"},
      {163, "Send deferred, sending in progress"},
      {164, "Did not receive response to signal to receive process"},
      {165, "Invalid modem class"},
      {166, "Cannot set modem handshake"},
      {167, "Cannot set modem class"},
      {168, "Cannot set modem bit order"},
      {169, "Cannot get modem TSI string"},
      {170, "Cannot set TSI string"},
      {171, "No command received"},
      {172, "Cannot write text command to the port"},
      {173, "Cannot open port for modem initialization"},
      {174, "Cannot set port for modem initialization"},
      {175, "Modem initialization failed - (No OK response)"},
      {176, "Cannot grab the device port"},
      {177, "Cannot find/open device.fax file (-f parameter)"},
      {178, "Normal exit to receive process after sending SIGSTP"},
      {179, "Cannot determine what file name to receive"},
      {180, "Cannot re-open the status lock file"},
      {181, "Cannot open the incoming fax data file"},
      {182, "Cannot disable answer mode for modem"},
      {183, "Cannot set data answer mode"},
      {184, "Cannot set adaptive answer mode"},
      {185, "Cannot set fax receive on"},
      {186, "Cannot set the rings to answer"},
      {187, "Cannot open the temporary data file"},
      {188, "Cannot open the temporary header file"},
      {189, "Cannot open to receive poll port"},
      {190, "Cannot change port to blocking mode"},
      {191, "Cannot change port to non-blocking mode"},
      {192, "Cannot re-open/open the received data file"},
      {193, "Exiting upon receipt of SIGSTP signal"},
      {194, "Exiting with ERROR from modem"},
      {9999, "**** UNKNOWN ERROR - NOT DEFINED ****"},
  };
  for (const auto& c : cases) {
    const char* text = tableTextOf(c.code);
    ASSERT_NE(text, nullptr) << c.code;
    EXPECT_EQ(std::string(text), c.text) << c.code;
  }
}

TEST(SpoolJobName, FromTheFirstDataPathElseTheJobName) {
  SenderContext ctx;
  EXPECT_EQ(spoolJobName(ctx), "");
  ctx.settings.jobName = "a:b";
  EXPECT_EQ(spoolJobName(ctx), "a:b");
  ctx.settings.dataFiles = {"/h/send/data/a17", "/h/send/data/b"};
  EXPECT_EQ(spoolJobName(ctx), "a17");
}

// A job home with data, status and debug log files, as a run leaves them.
class CleanUp : public ::testing::Test {
 protected:
  void make(int debugLevel, int removeFiles, uid_t invoker = 0) {
    home = dir.path();
    for (const char* d : {"/send", "/send/data", "/send/status", "/send/log", "/tmp"})
      ::mkdir((home + d).c_str(), 0755);
    dir.write("send/data/job1", "data");
    dir.write("send/status/job1", "STATUS: INITIALIZE @ 10:00:00\n");
    // The daemon's record, then this run's claim of the line.
    dir.write("tmp/locks", "STATUS: WAITING FOR INCOMING CALL @ 09:59:00\tPROCID:         111\n"
                           "STATUS: SENDING OUTGOING FAX(ES)\tPROCID:        4321 @ 10:00:00\n");
    ctx = SenderContext();
    ctx.pid = 4321;
    ctx.home = home;
    ctx.invoker = InvokerIds{invoker, invoker, {}};
    ctx.locksPath = home + "/tmp/locks";
    ctx.logPath = home + "/send/log/job1";
    ctx.statusPath = home + "/send/status/job1";
    ctx.settings.dataFiles = {home + "/send/data/job1"};
    ctx.settings.sendFile = ctx.settings.dataFiles[0];
    ctx.settings.removeFiles = removeFiles;
    ctx.iDebugLevel = debugLevel;
    ctx.statusFd = ::open(ctx.statusPath.c_str(), O_WRONLY | O_APPEND);
    if (debugLevel != 0) {
      dir.write("send/log/job1", "");
      ctx.fileErrorLog = ::open(ctx.logPath.c_str(), O_RDWR | O_APPEND);  // as openDebugLog opens it
      ::write(ctx.fileErrorLog, "\nMain: log", 10);
    }
  }
  std::string present() {
    std::string s;
    for (const char* f : {"send/data/job1", "send/status/job1", "send/log/job1", "send/log/lastlog.ok",
                          "send/log/lastlog.err"})
      if (::access(dir.file(f).c_str(), F_OK) == 0) s += std::string(s.empty() ? "" : " ") + f;
    return s;
  }
  TestDir dir;
  std::string home;
  SenderContext ctx;
};

TEST_F(CleanUp, Matrix) {
  struct Case {
    bool sent;
    int removeFiles, debugLevel;
    const char* remaining;
  } cases[] = {
      {true, 0, 0, "send/data/job1 send/status/job1"},
      {true, 1, 0, "send/status/job1"},
      {true, 2, 0, "send/data/job1"},
      {true, 3, 0, ""},
      {true, 0, 3, "send/data/job1 send/status/job1 send/log/lastlog.ok"},  // copied, then removed
      {true, 3, 5, "send/log/job1 send/log/lastlog.ok"},                    // copied and kept
      {false, 3, 0, "send/data/job1 send/status/job1"},  // a failed job keeps its files for the next try
      {false, 1, 3, "send/data/job1 send/status/job1 send/log/lastlog.err"},
      {false, 0, 5, "send/data/job1 send/status/job1 send/log/job1 send/log/lastlog.err"},
  };
  for (const auto& c : cases) {
    make(c.debugLevel, c.removeFiles);
    if (c.sent) cleanFilesNormal(ctx);
    else cleanFilesError(ctx);
    EXPECT_EQ(present(), c.remaining) << c.sent << " -R" << c.removeFiles << " -D" << c.debugLevel;
    EXPECT_EQ(ctx.statusFd, -1);
    EXPECT_EQ(ctx.fileErrorLog, -1);
    std::string copy = dir.file(c.sent ? "send/log/lastlog.ok" : "send/log/lastlog.err");
    if (c.debugLevel != 0) {
      EXPECT_EQ(readWholeFile(copy).rfind("\nMain: log", 0), 0u);  // the log as it stood, trace lines after
      struct stat st;
      ASSERT_EQ(::stat(copy.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
    ::unlink(dir.file("send/log/lastlog.ok").c_str());
    ::unlink(dir.file("send/log/lastlog.err").c_str());
    ::unlink(dir.file("send/log/job1").c_str());
  }
}

TEST(SharedLog, OnlyTheSendersOwnClaimAtTheEndMakesItTheSendersToRemove) {
  const std::string claim = "STATUS: SENDING OUTGOING FAX(ES)\tPROCID:        4321 @ 10:00:00\n";
  const std::string idle = "STATUS: WAITING FOR INCOMING CALL @ 10:01:00\tPROCID:         111\n";
  struct Case {
    std::string text;
    pid_t pid;
    bool ours;
  } cases[] = {
      {idle + claim, 4321, true},
      {idle + claim, 4322, false},          // another sender's claim
      {claim + idle, 4321, false},          // the daemon took the line back after FREE
      {idle, 4321, false},                  // a run that never took the line
      {"", 4321, false},                    // no log
      {idle + claim, 0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(sharedLogEndsWithOwnClaim(c.text, c.pid), c.ours) << c.text << c.pid;
}

TEST(SharedLog, OnlyTheTailIsRead) {
  // Whatever its size, the log costs no more than its last 16 KiB.
  TestDir dir;
  const std::string claim = "STATUS: SENDING OUTGOING FAX(ES)\tPROCID:        4321 @ 10:00:00\n";
  std::string path = dir.write("locks", std::string(100000, 'x') + "\nSTATUS: older\n" + claim);
  EXPECT_EQ(readSharedLog(path), "STATUS: older\n" + claim);
  ASSERT_EQ(::truncate(path.c_str(), 0), 0);
  ASSERT_EQ(::truncate(path.c_str(), 400L * 1024 * 1024), 0);  // sparse, one endless line
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(::write(fd, "\n", 1), 1);
  ASSERT_EQ(::write(fd, claim.data(), claim.size()), static_cast<ssize_t>(claim.size()));
  ::close(fd);
  EXPECT_EQ(readSharedLog(path), claim);
  EXPECT_TRUE(sharedLogEndsWithOwnClaim(readSharedLog(path), 4321));
}

// The exit path removes the shared status log (before FREE) only while this
// run's claim is its last record; a log the daemon has made since is kept.
TEST_F(CleanUp, ExitAllRemovesOnlyItsOwnClaimOfTheLine) {
  struct Case {
    const char* log;
    bool kept;
  } cases[] = {
      {"STATUS: WAITING FOR INCOMING CALL @ 09:59:00\tPROCID:         111\n"
       "STATUS: SENDING OUTGOING FAX(ES)\tPROCID:        4321 @ 10:00:00\n", false},
      {"STATUS: WAITING FOR INCOMING CALL @ 10:01:00\tPROCID:         111\n", true},
      {"STATUS: SENDING OUTGOING FAX(ES)\tPROCID:        4999 @ 10:00:00\n", true},  // another sender's
  };
  for (const auto& c : cases) {
    make(0, 0);
    dir.write("tmp/locks", c.log);
    ctx.home.clear();  // no spooler report in a unit test
    ExitAll(ctx);
    EXPECT_EQ(::access(dir.file("tmp/locks").c_str(), F_OK) == 0, c.kept) << c.log;
    EXPECT_EQ(present(), "send/data/job1 send/status/job1");
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The report made at the dial may still wait for the spooler's run lock
// (up to its ten seconds) when the run ends: the final report starts only
// once it is through, so the queue ends with the final status, not with 6.
TEST_F(CleanUp, TheFinalReportFollowsAnEarlierOneStillWaitingForTheSpooler) {
  make(0, 0);
  ::mkdir(dir.file("bin").c_str(), 0755);
  dir.write("bin/vlspool", "#!/bin/sh\n[ \"$3\" = 6 ] && sleep 7\necho \"$1 $3\" >> " + dir.file("reports") + "\n");
  ::chmod(dir.file("bin/vlspool").c_str(), 0755);
  reportJobStatus(ctx, JS_SENDING);
  ctx.iFinalError = 0;
  ExitAll(ctx);
  std::string reports;
  for (int i = 0; i < 300 && std::count(reports.begin(), reports.end(), '\n') < 2; ++i) {
    ::usleep(100 * 1000);
    reports = readWholeFile(dir.file("reports"));
  }
  EXPECT_EQ(reports, "-stat 6\n-stat 7\n");
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

TEST_F(CleanUp, RemovalOnlyOfTheCallersFiles) {
  make(0, 3, 65534);
  ::chown(dir.file("send/status/job1").c_str(), 65534, 65534);  // the caller's status file, root's data file
  cleanFilesNormal(ctx);
  EXPECT_EQ(present(), "send/data/job1");
}

TEST_F(CleanUp, LastlogLinkIsReplacedNotFollowed) {
  make(5, 0);
  dir.write("victim", "keep");
  ::chmod(dir.file("victim").c_str(), 0600);
  ::symlink(dir.file("victim").c_str(), dir.file("send/log/lastlog.ok").c_str());
  cleanFilesNormal(ctx);
  EXPECT_EQ(readWholeFile(dir.file("victim")), "keep");
  struct stat st;
  ASSERT_EQ(::stat(dir.file("victim").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(::lstat(dir.file("send/log/lastlog.ok").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(CleanUp, ExitAllWithNothingOpen) {
  // A run that ended before the status file and the pipe: nothing to close,
  // no report without a job name, no script without a data path.
  SenderContext bare;
  bare.iFinalError = 177;
  ExitAll(bare);
  ExitAll(bare);  // a second call does nothing
  EXPECT_TRUE(bare.exitPathDone);
  EXPECT_TRUE(bare.spoolReports.empty());
}

TEST_F(CleanUp, FreeNeverBlocksOnAFullPipe) {
  make(0, 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  while (::write(fds[1], "xxxxxxxxxxxxxxxx", 16) > 0) {
  }
  ::fcntl(fds[1], F_SETFL, 0);  // blocking again, as the start-up leaves it
  ctx.pipeFd = fds[1];
  ctx.home.clear();  // no spooler report in a unit test
  ExitAll(ctx);      // returns although nobody reads the pipe
  EXPECT_EQ(ctx.pipeFd, -1);
  ::close(fds[0]);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A termination signal that lands just before the exit path (recorded by
// the handler but not yet acted on, or arriving once ExitAll has blocked it)
// still ends the run as killed, whatever failure led to ExitAll.
TEST_F(CleanUp, ATerminationSignalJustBeforeTheExitPathEndsTheRunKilled) {
  struct Case {
    int sig;
    bool pending;  // raised while blocked, else recorded by the handler
    int code;
    const char* entry;
  } cases[] = {
      {SIGTERM, false, 158, "STATUS: FAILED - SIGTERM DURATION "},
      {SIGTERM, true, 158, "STATUS: FAILED - SIGTERM DURATION "},
      {SIGUSR1, true, 159, "STATUS: FAILED - SIGUSR1 DURATION "},
      {0, false, 130, "STATUS: INITIALIZE"},  // none: the run's own failure stands
  };
  for (const auto& c : cases) {
    make(0, 0);
    ctx.home.clear();  // no spooler report in a unit test
    ctx.iFinalError = 130;
    if (c.pending) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, c.sig);
      sigprocmask(SIG_BLOCK, &set, nullptr);
      ::raise(c.sig);
    } else {
      ctx.iPendingSignal = c.sig;
    }
    ExitAll(ctx);
    EXPECT_EQ(ctx.iFinalError, c.code) << c.sig << " pending " << c.pending;
    EXPECT_EQ(jobStatusFor(ctx.iFinalError), c.code == 158 ? 11 : 1);
    std::string status = readWholeFile(dir.file("send/status/job1"));
    std::string last = status.substr(status.rfind("STATUS:"));
    EXPECT_EQ(last.rfind(c.entry, 0), 0u) << last;
    // Drop what is still pending, then let signals in again.
    for (int sig : {SIGTERM, SIGUSR1}) {
      std::signal(sig, SIG_IGN);
      std::signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
  }
}

}  // namespace

// A kept debug log goes to the caller once the run is over, so the caller's
// removal of the job takes it; only while it is this run's lone file.
TEST_F(CleanUp, KeptLogIsHandedToTheCaller) {
  struct Case {
    const char* name;
    uid_t invoker;
    int debugLevel;
    std::function<void(TestDir&)> meanwhile;
    uid_t logOwner;  // of the file at the log's name
  } cases[] = {
      {"caller's run", 65534, 5, [](TestDir&) {}, 65534},
      {"root's run", 0, 5, [](TestDir&) {}, 0},
      {"name taken by another file", 65534, 5,
       [](TestDir& d) {
         ::rename(d.file("send/log/job1").c_str(), d.file("moved").c_str());
         d.write("send/log/job1", "other");
       },
       0},
      {"second link to the log", 65534, 5,
       [](TestDir& d) { ::link(d.file("send/log/job1").c_str(), d.file("send/log/job2").c_str()); }, 0},
  };
  for (const auto& c : cases) {
    make(c.debugLevel, 0, c.invoker);
    c.meanwhile(dir);
    cleanFilesError(ctx);
    struct stat st;
    ASSERT_EQ(::lstat(dir.file("send/log/job1").c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_uid, c.logOwner) << c.name;
    if (::lstat(dir.file("moved").c_str(), &st) == 0) {
      EXPECT_EQ(st.st_uid, 0u) << c.name;
    }
    ASSERT_EQ(::lstat(dir.file("send/log/lastlog.err").c_str(), &st), 0) << c.name;
    EXPECT_EQ(st.st_uid, 0u) << c.name;
    for (const char* f : {"send/log/job1", "send/log/job2", "send/log/lastlog.err", "moved"})
      ::unlink(dir.file(f).c_str());
  }
}
