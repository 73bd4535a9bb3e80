/*
 * Tests the modem start-up. stripEcho removes a modem's echo of the init command from a reply
 * buffer. InitModem is driven against ModemSim, a simulated modem on a pseudo-terminal. Each case
 * checks the result, ctx.iFinalError, the minimum time taken, the one command the modem saw, and
 * the port settings at that moment.
 */
#include "send/modem_init.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include "send/modem_caps.h"
#include "send/sender_context.h"
#include "tests/support/modem/modem_sim.h"

namespace {

using Clock = std::chrono::steady_clock;

// stripEcho returns the reply's new length. It drops the echoed command, matched without regard to
// case, along with the line end that follows it.
TEST(StripEcho, Table) {
  struct Case {
    std::string reply;
    const char* init;
    std::string result;
  } cases[] = {
      {"ATZ\r\r\nOK\r\n", "ATZ", "\r\nOK\r\n"},
      {"atz\r\r\nOK\r\n", "ATZ", "\r\nOK\r\n"},                // modems echo what they got
      {"\r\nOK\r\n", "ATZ", "\r\nOK\r\n"},                     // no echo: unchanged
      {"ATS0=0 FAX\r\r\nOK\r\n", "ATS0=0 FAX", "\r\nOK\r\n"},  // blanks and a result word in the command
      {"ATZ\r\n\r\nOK\r\n", "ATZ", "\r\nOK\r\n"},
      {"ATZ", "ATZ", ""},
  };
  for (const auto& c : cases) {
    char buf[64];
    // The 'x' fill makes any byte the function failed to clear stand out.
    std::memset(buf, 'x', sizeof buf);
    std::memcpy(buf, c.reply.data(), c.reply.size());
    buf[c.reply.size()] = 0;
    int n = stripEcho(buf, sizeof buf, static_cast<int>(c.reply.size()), c.init);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)), c.result) << c.reply;
    // Every byte between the new length and the old one must be zeroed.
    for (std::size_t i = static_cast<std::size_t>(n); i < c.reply.size(); ++i) ASSERT_EQ(buf[i], 0) << c.reply;
  }
}

// finalError is the expected ctx.iFinalError. minSeconds is a lower bound on the call's duration.
struct InitCase {
  const char* what;
  std::function<void(ModemSim&)> setUp;
  const char* init;
  const char* expect;
  int result;
  int finalError;
  double minSeconds;
};

TEST(InitModem, AgainstTheSimulatedModem) {
  const InitCase cases[] = {
      {"echo stripped", [](ModemSim& m) { m.on("ATZ", {"OK"}); }, "ATZ", "OK", 1, 0, 1.0},
      {"no echo", [](ModemSim& m) { m.setEcho(false); m.on("ATZ", {"OK"}); }, "ATZ", "OK", 1, 0, 1.0},
      {"error", [](ModemSim& m) { m.on("ATZ", {"ERROR"}); }, "ATZ", "OK", 0, 175, 2.0},
      {"silent", [](ModemSim& m) { m.silentOn("ATZ"); }, "ATZ", "OK", 0, 175, 2.0},
      {"silent, nothing expected", [](ModemSim& m) { m.silentOn("ATZ"); }, "ATZ", nullptr, 1, 0, 1.0},
      {"answer too late", [](ModemSim& m) { m.on("ATZ", {"OK"}, 5000); }, "ATZ", "OK", 0, 175, 2.0},
      // The echo comes at once, the answer after the reset: both are read.
      {"answer late behind the echo", [](ModemSim& m) { m.on("ATZ", {"OK"}, 1500); }, "ATZ", "OK", 1, 0, 1.0},
      {"stale reply drained", [](ModemSim& m) { m.send("\r\nERROR\r\n"); m.on("ATZ", {"OK"}); }, "ATZ", "OK", 1, 0, 1.0},
      {"result word in the command", [](ModemSim& m) { m.on("ATS0=0 M1 BUSY", {"OK"}); }, "ATS0=0 M1 BUSY", "OK", 1, 0, 1.0},
  };
  for (const auto& c : cases) {
    ModemSim sim;
    c.setUp(sim);
    sim.start();
    SenderContext ctx;
    // The start-up's port test leaves the caller's descriptor; the path
    // is no longer used, so a swapped one changes nothing.
    ctx.settings.portPath = "/dev/no-such-port";
    // Opened nonblocking, as the port test hands it over.
    ctx.portFd = ::open(sim.slavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    ctx.settings.dataRate = 13;
    ctx.settings.handshake = 1;
    // This suffix is why the simulator must receive the command followed by "\r".
    ctx.ModemCaps[CMDSuffix] = "\r";
    auto t0 = Clock::now();
    EXPECT_EQ(InitModem(ctx, c.init, c.expect), c.result) << c.what;
    ::close(ctx.portFd);
    double took = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_EQ(ctx.iFinalError, c.finalError) << c.what;
    EXPECT_EQ(ctx.iPortIO, -1) << c.what;  // closed on every return
    // 0.05 s of slack allows for clock granularity.
    EXPECT_GE(took, c.minSeconds - 0.05) << c.what;
    sim.stop();
    auto cmds = sim.commands();
    // Exactly one command: InitModem never resends, even on failure.
    ASSERT_EQ(cmds.size(), 1u) << c.what;
    EXPECT_EQ(cmds[0].text, c.init) << c.what;
    EXPECT_EQ(sim.received(), std::string(c.init) + "\r") << c.what;
    // Raw mode and XON/XOFF were on the port when the command came.
    EXPECT_EQ(cmds[0].port.c_lflag & ~static_cast<tcflag_t>(NOFLSH), 0u) << c.what;
    EXPECT_NE(cmds[0].port.c_iflag & IXON, 0u) << c.what;
  }
}

// The missing port gives 173; /dev/null opens but is no terminal, giving 174.
TEST(InitModem, PortFailures) {
  struct Case {
    const char* port;
    int finalError;
  } cases[] = {
      {"/dev/no-such-port", 173},
      {"/dev/null", 174},  // no terminal: its settings cannot be set
  };
  for (const auto& c : cases) {
    SenderContext ctx;
    ctx.settings.portPath = c.port;
    // For the missing port this leaves portFd at -1, and InitModem is called with it anyway.
    ctx.portFd = ::open(c.port, O_RDWR | O_NONBLOCK | O_NOCTTY);
    ctx.settings.dataRate = 13;
    ctx.ModemCaps[CMDSuffix] = "\r";
    EXPECT_EQ(InitModem(ctx, "ATZ", "OK"), 0) << c.port;
    if (ctx.portFd >= 0) ::close(ctx.portFd);
    EXPECT_EQ(ctx.iFinalError, c.finalError) << c.port;
    EXPECT_EQ(ctx.iPortIO, -1) << c.port;
  }
}

}  // namespace
