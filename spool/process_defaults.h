#pragma once

// What a caller's process hands on through exec: interval timers, resource
// limits, the nice value, the scheduling policy, the I/O priority and the CPU
// set. None of it may shape a run of the setuid spooler or a job it starts
// for another user, so both take the system's own values instead: those of
// process 1.

#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <vector>

#include "common/clean_start.h"  // clearInheritedTimers

struct SystemDefaults {
  struct Limit {
    int resource;
    rlimit value;
  };
  std::vector<Limit> limits;     // what process 1 runs with
  std::optional<cpu_set_t> cpus;  // its CPU set, none if unknown
};

/// The defaults as process 1 has them; limits it does not show are left out.
SystemDefaults readSystemDefaults();

/// For the spooler's own run: the CPU time and file size limits, whose
/// signals would likewise end or cut the run where the caller aims them.
void resetRunLimits(const SystemDefaults& d);

/// For a job, in the child before it drops root: every limit, nice 0, the
/// normal scheduling policy, the default I/O priority and process 1's CPU
/// set. A hard limit the caller lowered comes back only where root may raise
/// hard limits (CAP_SYS_RESOURCE); soft limits always do.
void applyJobDefaults(const SystemDefaults& d);
