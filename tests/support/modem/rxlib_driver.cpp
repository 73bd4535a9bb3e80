// Runs the receiver-side routines as a receiving program would, after the
// modem answered a call: for tests of the data-call hand-over, which ends
// the process. A program of its own, so the test never forks while its
// simulated modem thread runs.
//   rxlib_driver --port PATH --home DIR --login PROGRAM [--debug-log FILE]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "send/port.h"
#include "send/receiver.h"
#include "send/sender_context.h"

namespace {

// Static storage, as the sender's own: the signal handler keeps its address.
SenderContext theRun;

}  // namespace

int main(int argc, char** argv) {
  SenderContext& ctx = theRun;
  LoginOptions options;
  options.exitPath = [](SenderContext&) {};  // no spooler, no job files here
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    if (a == "--port") ctx.settings.portPath = v;
    else if (a == "--home") ctx.home = v;
    else if (a == "--login") options.program = v;
    else if (a == "--debug-log") {
      ctx.iDebugLevel = 1;
      ctx.fileErrorLog = ::open(v.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } else {
      std::fprintf(stderr, "rxlib_driver: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  ctx.pid = ::getpid();
  ctx.settings.dataRate = 14;  // 19200
  ctx.settings.handshake = 0;
  ctx.iPortIO = ::open(ctx.settings.portPath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
  if (ctx.iPortIO < 0 || !setMdmData(ctx, -1)) return 2;
  handleDataCall(ctx, options);
}
