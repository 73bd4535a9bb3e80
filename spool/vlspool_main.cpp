#include <csignal>

#include "common/clean_start.h"
#include "spooler.h"

int main(int argc, char** argv) {
  // Nothing of the caller's signal state, timers or timer slack reaches the
  // run that holds the spool lock, nor the caller's file size limit, which
  // would cut root's writes to the queue. A write past a limit root cannot
  // lift fails with EFBIG and is reported, whatever the caller did with
  // SIGXFSZ.
  CleanStartPlan plan;
  plan.ignoredSignals = {SIGXFSZ};
  plan.liftFileSizeLimit = true;
  cleanStart(plan);
  return spoolMain(argc, argv);
}
