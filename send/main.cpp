#include <string>
#include <vector>

#include "common/init_cgroup.h"
#include "sender_context.h"
#include "signals.h"
#include "startup.h"

namespace {

// The run's one context. Static storage, not main's frame: the signal
// handler keeps its address, and a signal may still land while exit runs.
SenderContext theRun;

}  // namespace

int main(int argc, char** argv) {
  // First of all: the caller's signal mask, dispositions, timers, timer
  // slack, limits, OOM score, descriptors and cgroups stay with the caller.
  cleanStart(senderCleanStart());
  // Out of any cgroup of the caller's, which could freeze or kill the run
  // while it holds the line that the receiving daemon gave up.
  joinInitCgroups();
  SenderContext& ctx = theRun;
  beginRun(ctx);
  std::vector<std::string> args(argv, argv + argc);
  return runSender(ctx, args);
}
