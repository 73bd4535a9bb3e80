/*
 * Builds each spooler path by joining a fixed suffix onto the product home; nothing here checks
 * that any path exists.
 */
#include "spool_paths.h"

// This relies on declaration order: spoolDir is set before queue, nqueue and lock read it.
SpoolPaths::SpoolPaths(const std::string& h)
    : home(h),
      spoolDir(h + "/spool"),
      queue(spoolDir + "/" + kQueueName),
      nqueue(spoolDir + "/" + kNewQueueName),
      lock(spoolDir + "/" + kLockName),
      modemStatus(h + "/tmp/lock"),
      config(h + "/config"),
      debug(h + "/.debug"),
      binDir(h + "/bin"),
      dataDir(h + "/send/data"),
      statusDir(h + "/send/status"),
      logDir(h + "/send/log") {}
