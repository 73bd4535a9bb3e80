#include "send/port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "send/device_lock.h"
#include "send/sender_context.h"
#include "tests/support/modem/pty_pair.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A context with the port open on a pty slave, in raw mode.
struct PortFixture {
  PtyPair pty;
  SenderContext ctx;

  explicit PortFixture(int handshake = 1, int dataRate = 13) {
    ctx.pid = ::getpid();
    ctx.settings.handshake = handshake;
    ctx.settings.dataRate = dataRate;
    ctx.settings.faxRate = 13;
    ctx.settings.portPath = pty.slave;
    ctx.iPortIO = ::open(pty.slave.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  ~PortFixture() { CloseComPort(ctx); }
  std::string buffer(int n) const { return std::string(ctx.PortIOBuffer, n); }
  bool restIsZero(int from) const {
    for (int i = from; i < kPortIOBufferSize; ++i)
      if (ctx.PortIOBuffer[i] != 0) return false;
    return true;
  }
};

TEST(GetPortInput, CompleteReplyEndsAtTerminators) {
  PortFixture f;
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  std::memset(f.ctx.PortIOBuffer, 'x', kPortIOBufferSize);
  f.pty.send("\r\nOK\r\n\r\nNEXT\r\n");
  EXPECT_EQ(getPortInput(f.ctx, 20, 6, '\n', 2), 0);
  EXPECT_EQ(f.buffer(6), "\r\nOK\r\n");
  EXPECT_TRUE(f.restIsZero(6));
  // What followed is not lost: the next reply starts with it.
  EXPECT_EQ(getPortInput(f.ctx, 20, 10, '\n', 2), 0);
  EXPECT_EQ(std::string(f.ctx.PortIOBuffer), "\r\nNEXT\r\n");
}

TEST(GetPortInput, TerminatorDefaults) {
  struct Case {
    int terminator, count;
    const char* sent;
    int result;
    const char* got;
  } cases[] = {
      {0, 0, "AB\nCD\n", 0, "AB\n"},       // line feed, once
      {'\n', 0, "AB\nCD", 5, "AB\nCD"},    // count 0: only a zero byte, the maximum or a gap ends it
      {'K', 1, "OK\r\n", 0, "OK"},
      {'\n', 2, "\r\nOK", 4, "\r\nOK"},    // cut short: the count of characters, after the 2-s gap
  };
  for (const auto& c : cases) {
    PortFixture f;
    ASSERT_EQ(setMdmData(f.ctx, -1), 1);
    f.pty.send(c.sent);
    auto t0 = Clock::now();
    EXPECT_EQ(getPortInput(f.ctx, 5, 100, c.terminator, c.count), c.result) << c.sent;
    EXPECT_STREQ(f.ctx.PortIOBuffer, c.got) << c.sent;
    if (c.result > 0) {
      EXPECT_GE(secondsSince(t0), 1.9) << c.sent;
    }
  }
}

TEST(GetPortInput, SilenceAndTimeoutThenReply) {
  PortFixture f;
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  auto t0 = Clock::now();
  EXPECT_EQ(getPortInput(f.ctx, 1, 6, '\n', 2), -1);
  EXPECT_GE(secondsSince(t0), 0.9);
  EXPECT_TRUE(f.restIsZero(0));
  // A time-out leaves no end-of-file state behind: the next reply is read.
  f.pty.send("\r\nOK\r\n");
  EXPECT_EQ(getPortInput(f.ctx, 5, 6, '\n', 2), 0);
  EXPECT_STREQ(f.ctx.PortIOBuffer, "\r\nOK\r\n");
}

// The caller of a bounded read tells "the time of one reply is up" from
// "the modem fell silent" by the clock once the read returns: a read ended
// by its bound must not return a fraction of a millisecond before it.
TEST(ReadReplyLine, EndsNoSoonerThanItsBound) {
  PortFixture f;
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  for (int micros : {100700, 50300, 20999, 400}) {
    auto until = Clock::now() + std::chrono::microseconds(micros);
    EXPECT_EQ(readReplyLine(f.ctx, 20, 80, until), -1) << micros;
    EXPECT_GE(Clock::now(), until) << micros << " us";
  }
}

TEST(GetPortInput, SlowBytesWithinTheGapAreOneReply) {
  PortFixture f;
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  std::thread pacer([&] {
    for (const char* b : {"\r", "\n", "O", "K", "\r", "\n"}) {
      f.pty.send(b);
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    }
  });
  // The first-byte time-out (3 s) is not a limit on the whole reply (5 s),
  // whose bytes come within the 2-s gap of each other.
  EXPECT_EQ(getPortInput(f.ctx, 3, 6, '\n', 2), 0);
  pacer.join();
  EXPECT_STREQ(f.ctx.PortIOBuffer, "\r\nOK\r\n");
}

TEST(GetPortInput, FullBufferKeepsItsZeroByte) {
  PortFixture f;
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  std::string flood(5000, 'A');
  std::thread writer([&] { f.pty.send(flood); });
  EXPECT_EQ(getPortInput(f.ctx, 5, 4096, '\n', 2), kPortIOBufferSize - 1);
  writer.join();
  EXPECT_EQ(f.ctx.PortIOBuffer[kPortIOBufferSize - 1], 0);
  EXPECT_EQ(std::strlen(f.ctx.PortIOBuffer), static_cast<std::size_t>(kPortIOBufferSize - 1));
}

TEST(GetPortInput, HungUpLineEndsTheWait) {
  PortFixture f;
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  f.pty.closeMaster();
  auto t0 = Clock::now();
  std::clock_t cpu0 = std::clock();
  EXPECT_EQ(getPortInput(f.ctx, 30, 6, '\n', 2), -1);
  EXPECT_LT(secondsSince(t0), 15.0);  // not the 30-s time-out, and no spinning until it
  EXPECT_LT(static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC, 1.0);
}

TEST(ParsePortInput, WholeBufferAlsoBehindZeroBytes) {
  SenderContext ctx;
  std::memcpy(ctx.PortIOBuffer, "AT\0\0\0\r\nOK", 9);
  EXPECT_EQ(ParsePortInput(ctx, "OK"), 1);
  EXPECT_EQ(ParsePortInput(ctx, "ERROR"), 0);
  std::memcpy(ctx.PortIOBuffer + kPortIOBufferSize - 5, "BUSY!", 5);
  EXPECT_EQ(ParsePortInput(ctx, "BUSY!"), 1);
}

TEST(WritePortText, WholeTextOrFailure) {
  PortFixture f;
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  EXPECT_EQ(writePortText(f.ctx), 1);  // empty: nothing written
  EXPECT_EQ(f.pty.drain(100), "");
  std::strcpy(f.ctx.PortIOBuffer, "ATZ\r");
  EXPECT_EQ(writePortText(f.ctx), 1);
  EXPECT_EQ(f.pty.drain(), "ATZ\r");
  EXPECT_EQ(f.ctx.PortIOBuffer[0], 0);
  f.pty.closeMaster();
  std::strcpy(f.ctx.PortIOBuffer, "ATH\r");
  EXPECT_EQ(writePortText(f.ctx), 0);
  EXPECT_EQ(f.ctx.iFinalError, 172);
  EXPECT_EQ(f.ctx.PortIOBuffer[0], 0);  // cleared all the same
}

// Right after a long page the port's output buffer may still be full: the
// end of the page or the next command waits for room, within -W, instead
// of failing.
TEST(WritePortText, WaitsForRoomInAFullOutputBuffer) {
  PortFixture f(0, 13);  // no XON/XOFF: the filler bytes are plain data
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  f.ctx.settings.answerWait = 30;
  const std::string filler(4096, 'x');
  std::size_t queued = 0;
  for (ssize_t n; (n = ::write(f.ctx.iPortIO, filler.data(), filler.size())) > 0;) queued += static_cast<std::size_t>(n);
  ASSERT_EQ(errno, EAGAIN);
  std::string read;
  std::thread modem([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the buffer stays full meanwhile
    for (int i = 0; i < 200 && read.size() < queued + 9; ++i) read += f.pty.drain(100);
  });
  EXPECT_EQ(writePortString(f.ctx, "AT+FET=2\r"), 1);
  modem.join();
  EXPECT_EQ(f.ctx.iFinalError, 0);
  ASSERT_EQ(read.size(), queued + 9);
  EXPECT_EQ(read.substr(queued), "AT+FET=2\r");
}

TEST(PortSettings, RawModeRatesAndHandshakeSeenFromTheModemSide) {
  struct Case {
    int handshake, dataRate;
    unsigned speed;
    bool crtscts, ixon, clocal;
  } cases[] = {
      {0, 14, 14, true, false, false},  // 19200
      {0, 11, 15, true, false, false},  // 2400 becomes 38400 through the extra 0x24 bits
      {0, 12, 12, true, false, false},  // 4800 stays
      {1, 13, 13, false, true, true},   // XON/XOFF
      {2, 13, 13, false, false, true},  // another mode: raw mode only
  };
  for (const auto& c : cases) {
    PortFixture f(c.handshake, c.dataRate);
    ASSERT_EQ(setMdmData(f.ctx, -1), 1) << c.handshake;
    struct termios t = f.pty.settings();
    EXPECT_EQ(t.c_cflag & kSpeedBits, c.speed) << c.handshake << "/" << c.dataRate;
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.crtscts) << c.handshake;
    EXPECT_EQ((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.ixon) << c.handshake;
    EXPECT_EQ((t.c_cflag & CLOCAL) != 0, c.clocal) << c.handshake;
    EXPECT_EQ(t.c_lflag & ~static_cast<tcflag_t>(NOFLSH), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

TEST(PortSettings, FaxRateReplacesTheSpeedOnly) {
  PortFixture f(0, 14);
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  f.ctx.settings.faxRate = 13;
  ASSERT_EQ(setMdmFaxRate(f.ctx, -1), 1);
  struct termios t = f.pty.settings();
  EXPECT_EQ(t.c_cflag & kSpeedBits, 13u);  // not 13|14
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_cflag & CLOCAL, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
}

TEST(PortSettings, CrtsctsOfThePortSurvivesRawMode) {
  PortFixture f(2, 14);  // a mode that leaves flow control alone
  struct termios t = f.pty.settings();
  t.c_cflag |= CRTSCTS;
  ::tcsetattr(f.pty.master, TCSANOW, &t);
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  EXPECT_NE(f.pty.settings().c_cflag & CRTSCTS, 0u);
}

TEST(PortSettings, FailuresGiveTheirCodesAndEntries) {
  TestDir dir;
  int status = ::open(dir.file("status").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  SenderContext ctx;
  ctx.settings.handshake = 1;
  ctx.iPortIO = ::open("/dev/null", O_RDWR);
  EXPECT_EQ(setMdmData(ctx, status), 0);
  EXPECT_EQ(ctx.iFinalError, 142);
  EXPECT_EQ(setMdmFaxRate(ctx, status), 0);
  EXPECT_EQ(ctx.iFinalError, 156);
  EXPECT_EQ(setModemHandshake(ctx, status), 0);
  EXPECT_EQ(ctx.iFinalError, 157);
  ctx.settings.handshake = 5;  // no flow control to set: success
  EXPECT_EQ(setModemHandshake(ctx, status), 1);
  CloseComPort(ctx);
  ::close(status);
  std::string text = readWholeFile(dir.file("status"));
  for (const char* entry :
       {"STATUS: FAILED - SET DATA BAUD RATE @ ", "STATUS: FAILED - SET FAX BAUD RATE @ ",
        "STATUS: FAILED - COULDN'T SET HANDSHAKE @ "})
    EXPECT_NE(text.find(entry), std::string::npos) << entry;
}

TEST(PortSettings, HandshakeBlockIsLoggedWhateverTheLevel) {
  TestDir dir;
  PortFixture f(1, 13);
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  f.ctx.fileErrorLog = ::open(dir.file("log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  f.ctx.iDebugLevel = 0;
  ASSERT_EQ(setModemHandshake(f.ctx, -1), 1);
  ::close(f.ctx.fileErrorLog);
  f.ctx.fileErrorLog = -1;
  std::string text = readWholeFile(dir.file("log"));
  EXPECT_EQ(text.rfind("\nsetModemHandshake: :LINUX TERMIOS: Returned (1)", 0), 0u) << text;
  EXPECT_NE(text.find(":c_iflag       1400"), std::string::npos) << text;  // IXON|IXOFF in %10X
}

TEST(XonXoff, WaitForXonAfterXoff) {
  PortFixture f(0, 13);  // IXON off, so the flow bytes are readable
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  auto t0 = Clock::now();  // before the XOFF: the XON comes no sooner than 0.6 s after it
  std::thread modem([&] {
    f.pty.send("\x13");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    f.pty.send("\x11");
  });
  EXPECT_EQ(chkMdmWait(f.ctx), 0);
  double waited = secondsSince(t0);
  modem.join();
  EXPECT_EQ(f.ctx.PortIOBuffer[0], kXoff);
  EXPECT_GE(waited, 0.5);
  EXPECT_LT(waited, 5.0);

  PortFixture g(1, 13);
  ASSERT_EQ(setMdmData(g.ctx, -1), 1);
  setPortIXON(g.ctx, false);
  EXPECT_EQ(g.pty.settings().c_iflag & (IXON | IXOFF), 0u);
  setPortIXON(g.ctx, true);
  EXPECT_EQ(g.pty.settings().c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
}

TEST(HangUp, GuardPausesAndPortStaysOpen) {
  PortFixture f(1, 13);
  ASSERT_EQ(setMdmData(f.ctx, -1), 1);
  std::string seen;
  std::vector<std::pair<double, std::string>> arrivals;
  auto t0 = Clock::now();
  std::thread reader([&] {
    while (arrivals.size() < 2) {
      std::string got = f.pty.drain(5000);
      if (got.empty()) break;
      arrivals.emplace_back(secondsSince(t0), got);
    }
  });
  hangUpModem(f.ctx);
  double done = secondsSince(t0);
  reader.join();
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].second, "+++\r");
  EXPECT_GE(arrivals[0].first, 1.9);
  EXPECT_EQ(arrivals[1].second, "ath\r");
  EXPECT_GE(arrivals[1].first - arrivals[0].first, 0.9);
  EXPECT_GE(done - arrivals[1].first, 0.9);
  std::strcpy(f.ctx.PortIOBuffer, "AT\r");
  EXPECT_EQ(writePortText(f.ctx), 1);
}

TEST(CleanPort, DropsDtrClosesOnceAndRemovesOnlyOurLock) {
  TestDir dir;
  struct Case {
    const char* holder;  // "self", "other" (a live process), "none"
    bool removed;
  } cases[] = {{"self", true}, {"other", false}, {"none", false}};
  for (const auto& c : cases) {
    PortFixture f(0, 14);
    f.ctx.handover.lockDir = dir.path();
    ASSERT_EQ(setMdmData(f.ctx, -1), 1);
    f.ctx.settings.deviceName = "ttyTEST";
    std::string lock = dir.file("LCK..ttyTEST");
    ::unlink(lock.c_str());
    if (std::string(c.holder) == "self") dir.write("LCK..ttyTEST", lockContent(::getpid()));
    if (std::string(c.holder) == "other") dir.write("LCK..ttyTEST", lockContent(1));
    cleanPort(f.ctx);
    EXPECT_EQ(f.ctx.iPortIO, -1);
    struct termios t = f.pty.settings();
    EXPECT_EQ(t.c_cflag & kSpeedBits, 0u) << "speed B0 drops DTR";
    EXPECT_EQ(t.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(::access(lock.c_str(), F_OK) != 0, c.removed || std::string(c.holder) == "none") << c.holder;
    cleanPort(f.ctx);  // a second call closes nothing
  }
}

TEST(CleanPort, NeverOpenedPortClosesNothing) {
  SenderContext ctx;
  ctx.pid = ::getpid();
  int spare = ::open("/dev/null", O_RDONLY);  // a descriptor that must survive
  cleanPort(ctx);
  EXPECT_NE(::fcntl(spare, F_GETFL), -1);
  ::close(spare);
}

// Hangs up the terminal as a login on the receiving side does before it
// takes the line: from a new session whose controlling terminal it is.
// False when this host does not let the test do it (not root).
bool hangUpTerminal(const std::string& tty) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    std::signal(SIGHUP, SIG_IGN);  // the hang-up reaches its own session too
    int fd = ::open(tty.c_str(), O_RDWR);
    _exit(fd >= 0 && ::vhangup() == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The tested descriptor dies with a hang-up of the line while the run waits
// for it; the port the run then uses is a fresh open of the same terminal.
TEST(ReopenTestedPort, SurvivesAHangUpOfTheLine) {
  PortFixture f;
  f.ctx.portFd = f.ctx.iPortIO;
  f.ctx.iPortIO = -1;
  if (!hangUpTerminal(f.pty.slave)) GTEST_SKIP() << "cannot hang up a terminal here";
  ASSERT_LT(::write(f.ctx.portFd, "x", 1), 0) << "the tested descriptor should be dead";

  ASSERT_GE(reopenTestedPort(f.ctx), 0);
  EXPECT_NE(f.ctx.iPortIO, f.ctx.portFd);
  ASSERT_EQ(writePortString(f.ctx, "AT\r"), 1);
  EXPECT_EQ(f.pty.drain(), "AT\r");
  CloseComPort(f.ctx);
  ::close(f.ctx.portFd);
}

TEST(ReopenTestedPort, OnlyTheSameTerminal) {
  struct stat tty {};
  tty.st_mode = S_IFCHR | 0620;
  tty.st_rdev = makedev(136, 3);
  struct Case {
    mode_t mode;
    dev_t rdev;
    bool terminal;
    bool same;
  } cases[] = {
      {S_IFCHR | 0620, makedev(136, 3), true, true},
      {S_IFCHR | 0620, makedev(136, 4), true, false},  // another terminal
      {S_IFCHR | 0666, makedev(136, 3), false, false},  // not a terminal
      {S_IFREG | 0644, makedev(136, 3), true, false},
  };
  for (const auto& c : cases) {
    struct stat fresh {};
    fresh.st_mode = c.mode;
    fresh.st_rdev = c.rdev;
    EXPECT_EQ(isTestedTerminal(tty, fresh, c.terminal), c.same) << std::oct << c.mode;
  }
}

}  // namespace
