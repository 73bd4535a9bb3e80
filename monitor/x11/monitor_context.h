#pragma once

#include <cstdio>
#include <memory>

#include "monitor/status_poller.h"

class zApp;

/// The monitor's process state: the status file's stream (opened at
/// start, never closed) and the poller that remembers its last change.
struct MonitorContext {
  FILE* statusFile = nullptr;
  std::unique_ptr<StatusPoller> poller;
};

MonitorContext& monitorContext();

/// The program entry: builds the window, opens the status file named by
/// the joined command line, runs the event loop.
void monitorMain(zApp& app);

/// The monitor's compiled-in resources: string 501, the window title.
const void* lookupResource(unsigned id, int kind);
