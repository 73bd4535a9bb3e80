#pragma once

// The run state of one vlspool run: filled at start-up, used by every command.

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clock.h"
#include "job_launcher.h"
#include "process_defaults.h"
#include "process_identity.h"
#include "spool_config.h"
#include "spool_dir.h"
#include "spool_paths.h"

struct SpoolContext {
  explicit SpoolContext(const std::string& home) : paths(home) {}

  uid_t callerUid = 0;       // the real user id before the switch to root
  std::vector<std::string> callerEnv;  // the entries the caller's own job may inherit
  SystemDefaults defaults;             // what a started job runs with
  SpoolPaths paths;
  bool debug = false;  // <home>/.debug exists
  SpoolConfig config;
  SpoolDir spool;

  std::FILE* out = stdout;
  std::FILE* err = stderr;
  Clock* clock = nullptr;
  JobLauncher* launcher = nullptr;
  ProcessInspector* inspector = nullptr;
  long long dispatchPauseMs = 2000;  // lets the started sender take the modem first

  bool callerIsRoot() const { return callerUid == 0; }
  /// May the caller change a job added by `uid`?
  bool mayChange(int uid) const { return callerIsRoot() || static_cast<long>(uid) == static_cast<long>(callerUid); }
};
