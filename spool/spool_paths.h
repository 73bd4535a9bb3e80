#pragma once

#include <string>

/// Every path the spooler forms under the product home.
struct SpoolPaths {
  explicit SpoolPaths(const std::string& home);

  std::string home;
  std::string spoolDir;     // <home>/spool
  std::string queue;        // <home>/spool/queue
  std::string nqueue;       // <home>/spool/nqueue
  std::string lock;         // <home>/spool/lock
  std::string modemStatus;  // <home>/tmp/lock, written from outside the system
  std::string config;       // <home>/config
  std::string debug;        // <home>/.debug
  std::string binDir;       // <home>/bin
  std::string dataDir;      // <home>/send/data
  std::string statusDir;    // <home>/send/status
  std::string logDir;       // <home>/send/log

  std::string commandFile(const std::string& job) const { return spoolDir + "/" + job; }
};

/// Names of the spool directory's own files, relative to it.
inline constexpr const char* kQueueName = "queue";
inline constexpr const char* kNewQueueName = "nqueue";
inline constexpr const char* kLockName = "lock";
/// The new copy of a job command file before it is put in place. The blank
/// keeps it apart from every job name, which may hold none.
inline constexpr const char* kNewCommandName = "new command";
/// The slots of the job relays (relay_slots.h), named apart from jobs alike.
inline constexpr const char* kRelaySlotsName = "job relays";

/// Where a started job's output goes. Fixed at build time: a caller must
/// not be able to move a file that root opens.
inline constexpr const char* kJobLogPath = "/tmp/.vl_log";
