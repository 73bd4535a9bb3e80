#pragma once

// One call of the sender in-process against the simulated class 2 modem: a
// sender context with the simulated modem's capabilities, a status file and
// a data file in a scratch directory, and the port open on the pty.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/fax_header.h"
#include "common/privilege.h"
#include "send/modem_caps.h"
#include "send/port.h"
#include "send/sender_context.h"
#include "tests/support/modem/modem_sim.h"
#include "tests/support/modem/sim_data_phase.h"
#include "tests/support/test_dir.h"

struct FaxPage {
  std::string data;
  int pageNum;
};

/// A fax data file's bytes: each page behind its header.
inline std::string faxFileOf(const std::vector<FaxPage>& pages, int numPages = -1, bool binary = false) {
  std::string out;
  for (const FaxPage& p : pages) {
    tFaxHdr h;
    h.set_signature();
    h.set_num_pages(static_cast<std::int16_t>(numPages >= 0 ? numPages : static_cast<int>(pages.size())));
    h.set_page_num(static_cast<std::int16_t>(p.pageNum));
    h.set_is_binary(binary ? 1 : 0);
    h.set_data_len(static_cast<std::uint32_t>(p.data.size()));
    out.append(reinterpret_cast<const char*>(h.raw.data()), kFaxHdrSize);
    out += p.data;
  }
  return out;
}

class CallFixture {
 public:
  TestDir dir;
  SenderContext ctx;
  std::unique_ptr<ModemSim> sim = std::make_unique<ModemSim>();
  std::unique_ptr<Class2Dialogue> dialogue = std::make_unique<Class2Dialogue>(*sim);

  CallFixture() {
    dialogue->useStandardAnswers();
    sim->setEcho(false);  // as after the initialisation strings
    SenderSettings& s = ctx.settings;
    s.handshake = 1;
    s.resolution = 1;
    s.faxRate = 13;
    s.dataRate = 13;
    s.answerWait = 1;
    s.retryTries = 1;
    s.retryWait = 0;
    s.numbers = {"5550100"};
    s.sLocalID = "+1 555 0100";
    s.sendFile = dir.file("job1");
    s.portPath = sim->slavePath();
    ctx.invoker = captureInvoker();
    ctx.statusPath = dir.file("status");
    ctx.statusFd = ::open(ctx.statusPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The simulated modem's capability entry, kept beside the simulator.
    std::string here = __FILE__;
    std::string modems = here.substr(0, here.rfind('/')) + "/../modem/modems";
    igetModemCapsInto("SIMTEC,FAX2,1.0", ctx.ModemCaps, modems.c_str(), 0, -1);
    // VL_CALL_LOG=FILE keeps a debug log of the call, for looking into a failure.
    if (const char* log = std::getenv("VL_CALL_LOG")) {
      ctx.fileErrorLog = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      ctx.iDebugLevel = 5;
    }
  }
  ~CallFixture() {
    sim->stop();
    CloseComPort(ctx);
    if (ctx.statusFd >= 0) ::close(ctx.statusFd);
    if (ctx.fileErrorLog >= 0) ::close(ctx.fileErrorLog);
  }

  void document(const std::vector<FaxPage>& pages, int numPages = -1, bool binary = false) {
    dir.write("job1", faxFileOf(pages, numPages, binary));
  }
  /// Opens the port in raw mode and starts the modem.
  void connect() {
    ctx.iPortIO = ::open(sim->slavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ctx.port.settingsValid = false;
    setMdmData(ctx, ctx.statusFd);
    sim->start();
  }
  std::string status() const {
    std::ifstream in(ctx.statusPath);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all;
  }
  /// The last command the modem saw, once it has had up to 2 s to read what
  /// the sender wrote last (nothing waits for a reply to it).
  std::string lastCommand(const std::string& expected) const {
    std::string last;
    for (int i = 0; i < 200; ++i) {
      auto cmds = sim->commands();
      last = cmds.empty() ? "" : cmds.back().text;
      if (last == expected) break;
      ::usleep(10000);
    }
    return last;
  }
  /// The commands the modem saw, one per line.
  std::string commands() const {
    std::string out;
    for (const auto& c : sim->commands()) out += c.text + "\n";
    return out;
  }
};
