/*
 * Runs the monitor: the frame first, then the status file named by the whole command line, then a
 * poller over it and the event loop. String 501 is the only resource it supplies.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "monitor/monitor_messages.h"
#include "monitor/status_file.h"
#include "monitor/x11/monitor_context.h"
#include "monitor/x11/monitor_frame.h"
#include "winframe/app.h"
#include "winframe/resources.h"

namespace {
constexpr unsigned kTitleString = 501;
const char kTitle[] = "Vostrel Fax Transmission Monitor";
}  // namespace

MonitorContext& monitorContext() {
  static MonitorContext context;
  return context;
}

const void* lookupResource(unsigned id, int kind) {
  if (kind == kResString && id == kTitleString) return kTitle;
  return nullptr;
}

void monitorMain(zApp& app) {
  zString title = loadStringResource(kTitleString);
  auto* frame = new MonitorFrame(title.c_str());
  MonitorContext& ctx = monitorContext();
  const char* path = app.commandLine().c_str();
  struct stat st;
  ctx.statusFile = openStatusFile(path, &st);
  if (!ctx.statusFile) {
    // errno is saved before fprintf can change it; the process then exits with status 1.
    int err = errno;
    std::fprintf(stderr, msg::kCantMonitor, path);
    std::fprintf(stderr, msg::kErrno, err);
    std::exit(1);
  }
  // Given the path, the poller can follow a replacement file; it does not own ctx.statusFile.
  ctx.poller = std::make_unique<StatusPoller>(ctx.statusFile, path);
  app.runEventLoop();
  delete frame;
}
