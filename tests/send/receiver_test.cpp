/*
 * Tests the receiving side, first with tables for speed-code conversion, receive-config parsing
 * and login-record text, then with GetConnectString and handleDataCall run against a simulated
 * modem. ReceiverFixture starts the simulator and makes a home directory with receive/log. It
 * opens the simulator's slave port into a SenderContext, and its destructor closes that port. The
 * handleDataCall tests close that port first and run the call in a separate driver process through
 * runDataCall, because the call ends its process. They then check what the simulator received, the
 * user login log and a debug log.
 */
#include "send/receiver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <spawn.h>

#include <cstring>
#include <vector>
#include <string>

#include "send/port.h"
#include "send/sender_context.h"
#include "tests/support/modem/modem_sim.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// Codes 16 and 0x1004 are outside the listed ones and both expect 9600, the same baud as code 13.
TEST(SpeedCodeToBaud, Table) {
  struct Case {
    unsigned code;
    int baud;
  } cases[] = {{0, 0},          {1, 50},          {7, 300},    {11, 2400},  {13, 9600},  {14, 19200},
               {15, 38400},     {0x1001, 57600},  {0x1002, 115200}, {0x1003, 230400}, {16, 9600}, {0x1004, 9600}};
  for (const auto& c : cases) EXPECT_EQ(speedCodeToBaud(c.code), c.baud) << c.code;
  EXPECT_EQ(addToTotal(5), 5);
}

// Each case gets a fresh TestDir, so a case without a config file really has no file to read.
TEST(ReadReceiveConfig, Table) {
  struct Case {
    const char* config;  // nullptr: no file
    int ioctl, inBit, mode, flag;
  } cases[] = {
      {"AnsrMode 2\n", 1, 7, 1, 1},
      {"AnsrMode 1\n", 1, 7, 1, 0},
      {"AnsrMode 2\nAnsrMode 1\n", 1, 7, 1, 0},
      {"IoctlHandshake 0\nInBitOrder 0\n", 0, 0, 1, 0},
      {"# IoctlHandshake 5\n InBitOrder 0\n", 1, 7, 1, 0},  // keys only at the start of a line
      {"FlowControl 1\n", 1, 7, 1, 0},
      {nullptr, 1, 7, 1, 0},
  };
  for (const auto& c : cases) {
    TestDir dir;
    if (c.config) dir.write("config", c.config);
    ReceiveConfig rc;
    // These presets let the cases tell the fields apart: IoctlHandshake reads back 1 wherever the
    // config does not set it, so the 9 is replaced, while InBitOrder keeps its 7 unless a line
    // sets it.
    rc.IoctlHandshake = 9;
    rc.InBitOrder = 7;
    readReceiveConfig(dir.file("config"), rc);
    const char* name = c.config ? c.config : "(no file)";
    EXPECT_EQ(rc.IoctlHandshake, c.ioctl) << name;
    EXPECT_EQ(rc.InBitOrder, c.inBit) << name;
    // AnsrMode reads 1 in every case, and answerModeFlag is 1 only when the last AnsrMode line
    // says 2.
    EXPECT_EQ(rc.AnsrMode, c.mode) << name;
    EXPECT_EQ(rc.answerModeFlag, c.flag) << name;
  }
}

TEST(LoginRecords, Format) {
  // tm_year counts from 1900 and tm_mon from zero, so the record shows month 12 before day 07.
  struct tm t {};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  EXPECT_EQ(loginIssuedRecord(t), "*---*\nLOGIN ISSUED: [12.07.2026 - 09h:05]\n");
  // 768 is a wait status as waitpid reports it, exit status 3 shifted left by 8.
  EXPECT_EQ(loggedOutRecord(t, 768), "LOGGED OUT  : [12.07.2026 - 09h:05] (rs 768)\n");
}

// Construction order matters: the simulator must be started before its slave path is opened.
struct ReceiverFixture {
  ModemSim sim;
  TestDir dir;
  SenderContext ctx;

  ReceiverFixture() {
    sim.on("ATH", {"OK"});
    sim.start();
    ::mkdir(dir.file("receive").c_str(), 0755);
    ::mkdir(dir.file("receive/log").c_str(), 0755);
    ctx.home = dir.path();
    ctx.settings.portPath = sim.slavePath();
    ctx.settings.dataRate = 14;  // 19200
    ctx.settings.handshake = 0;
    // O_NOCTTY keeps the pseudo-terminal from becoming this test process's controlling terminal.
    ctx.iPortIO = ::open(sim.slavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    setMdmData(ctx, -1);
  }
  ~ReceiverFixture() { CloseComPort(ctx); }
};

TEST(GetConnectString, Table) {
  struct Case {
    std::string sent;
    int result;
  } cases[] = {
      {"\r\nCONNECT 14400\r\n", 1},
      {"\r\nCONNECT\r\n", 1},
      {"\r\nRING\r\n\r\nRING\r\n\r\nCONNECT 2400\r\n", 1},
      {std::string(10 * 15, '\0'), 0},  // replaced below: CONNECT without its leading CR LF
      // Lines longer than 10 characters are read whole, so the CONNECT
      // behind them still stands at the start of its own reply.
      {"\r\nDATE = 0321\r\n\r\nTIME = 1340\r\n\r\nNMBR = 5551234567\r\n\r\nNAME = ALICE SMITH\r\n"
       "\r\nCONNECT 14400/V32BIS/LAPM\r\n",
       1},
      {"\r\nRINGING 0123456789 0123456789\r\n\r\nCONNECT 9600\r\n", 1},
      // Ten replies are read, not more.
      {"\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n"
       "\r\nRING\r\n\r\nRING\r\n\r\nRING\r\n\r\nCONNECT\r\n",
       0},
  };
  std::string bare;
  for (int i = 0; i < 10; ++i) bare += "CONNECT 14400\r\n";
  // None of these ten lines has the leading CR LF, so no reply starts with CONNECT and the result
  // is 0.
  cases[3].sent = bare;
  for (const auto& c : cases) {
    // A fresh fixture per case keeps bytes left unread by one case away from the next.
    ReceiverFixture f;
    f.sim.send(c.sent);
    EXPECT_EQ(GetConnectString(f.ctx), c.result) << c.sent;
  }
}

// Runs handleDataCall in the driver program (it ends the process) and
// returns its exit status. The driver is started with posix_spawn: no fork
// of this process while the simulated modem's thread runs.
int runDataCall(ReceiverFixture& f, const std::string& program, bool debugLog = false) {
  std::string driver = std::string(VL_MODEM_DOUBLES_DIR) + "/rxlib_driver";
  std::vector<std::string> args = {driver, "--port", f.sim.slavePath(), "--home", f.dir.path(), "--login", program};
  if (debugLog) {
    args.push_back("--debug-log");
    args.push_back(f.dir.file("debug"));
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string secret = "VL_CALLER_SECRET=1";  // must not reach the login program
  char* envp[] = {secret.data(), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, driver.c_str(), nullptr, nullptr, argv.data(), envp) != 0) return -1;
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HandleDataCall, LoginOnThePortThenHangUp) {
  ReceiverFixture f;
  CloseComPort(f.ctx);  // the driver opens the port itself
  // Inherited by the driver: it must not reach the login program.
  int leak = ::open(f.dir.file("root-file").c_str(), O_WRONLY | O_CREAT, 0600);
  // The reply is queued before the driver starts, so its first read finds CONNECT at once.
  f.sim.send("\r\nCONNECT 19200\r\n");
  EXPECT_EQ(runDataCall(f, std::string(VL_MODEM_DOUBLES_DIR) + "/login_stub", true), 0);
  ::close(leak);
  f.sim.stop();
  std::string got = f.sim.received();
  // The device name without its directory is what the login command line carries after -h.
  std::string dev = f.sim.slavePath().substr(f.sim.slavePath().rfind('/') + 1);
  auto begin = got.find("REPORT-BEGIN\n");
  auto end = got.find("REPORT-END\n");
  ASSERT_NE(begin, std::string::npos) << got;
  ASSERT_NE(end, std::string::npos) << got;
  std::string report = got.substr(begin, end - begin);
  // DT19200 carries the speed from the CONNECT 19200 reply above.
  EXPECT_NE(report.find("\nARGV getty -h " + dev + " DT19200 ansi\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nTTY " + f.sim.slavePath() + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nSAMETTY 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nCLOCAL 0\nISIG 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nSESSIONLEADER 1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nFDS\n"), std::string::npos) << report;  // nothing beyond 0, 1 and 2
  EXPECT_NE(report.find("\nENV PATH=/usr/sbin:/usr/bin:/sbin:/bin\n"), std::string::npos) << report;
  // After the login ended: the hang-up, in this order.
  std::string after = got.substr(end);
  // The hang-up texts must all appear after REPORT-END and in this order: an escape with CR, then
  // ath, then +++ATH.
  auto a = after.find("+++\r"), b = after.find("ath\r"), c = after.find("+++ATH\n");
  ASSERT_NE(a, std::string::npos) << after;
  ASSERT_NE(b, std::string::npos) << after;
  ASSERT_NE(c, std::string::npos) << after;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  std::string log = readWholeFile(f.dir.file("receive/log/userlogin.log"));
  EXPECT_NE(log.find("*---*\nLOGIN ISSUED: ["), std::string::npos) << log;
  EXPECT_NE(log.find(" ++Logging user in...\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] (rs 768)\n"), std::string::npos) << log;  // the stub's exit status 3
  std::string debug = readWholeFile(f.dir.file("debug"));
  EXPECT_NE(debug.find("\nGetConnectString: Found CONNECT!"), std::string::npos);
  EXPECT_NE(debug.find("\nDLParentMonitor: waitpid exited rstaus = 768"), std::string::npos) << debug;
}

// execl fails with ENOENT, the child exits 1 (wait status 256), and the modem is still sent the
// hang-up.
TEST(HandleDataCall, LoginProgramMissingStillHangsUp) {
  ReceiverFixture f;
  CloseComPort(f.ctx);
  f.sim.send("\r\nCONNECT 9600\r\n");
  EXPECT_EQ(runDataCall(f, "/nonexistent/getty", true), 0);
  f.sim.stop();
  std::string debug = readWholeFile(f.dir.file("debug"));
  EXPECT_NE(debug.find("IssueLogin: child: execl failed errno 2 [No such file or directory]\n"), std::string::npos)
      << debug;
  EXPECT_NE(readWholeFile(f.dir.file("receive/log/userlogin.log")).find("] (rs 256)\n"), std::string::npos);
  EXPECT_NE(f.sim.received().find("ath\r"), std::string::npos);
}

// Ten bare CONNECT lines leave GetConnectString at 0. The driver then exits with 1002, seen as
// 1002 & 0xff = 234.
TEST(HandleDataCall, NoConnectEndsWith1002) {
  ReceiverFixture f;
  CloseComPort(f.ctx);
  std::string bare;
  for (int i = 0; i < 10; ++i) bare += "CONNECT 14400\r\n";
  f.sim.send(bare);
  EXPECT_EQ(runDataCall(f, "/nonexistent/getty"), 1002 & 0xff);  // exit statuses keep 8 bits
  // The run ends before any login, so no login log file is created.
  EXPECT_NE(::access(f.dir.file("receive/log/userlogin.log").c_str(), F_OK), 0);
}

}  // namespace
