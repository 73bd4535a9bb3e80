#include "common/clean_start.h"
#include "spooler.h"

int main(int argc, char** argv) {
  // Nothing of the caller's signal state, timers or timer slack reaches the
  // run that holds the spool lock.
  cleanStart(CleanStartPlan{});
  return spoolMain(argc, argv);
}
