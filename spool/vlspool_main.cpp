#include <csignal>

#include "common/clean_start.h"
#include "spooler.h"

int main(int argc, char** argv) {
  // Nothing of the caller's signal state, timers or timer slack reaches the
  // run that holds the spool lock. A write past a file size limit fails
  // with EFBIG and is reported, whatever the caller did with SIGXFSZ.
  cleanStart(CleanStartPlan{{SIGXFSZ}, false});
  return spoolMain(argc, argv);
}
