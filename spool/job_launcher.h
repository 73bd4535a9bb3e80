#pragma once

// Starts a job's command line as the user who queued it.

#include <sys/types.h>

#include <string>
#include <vector>

#include "process_defaults.h"

struct JobStart {
  std::string commandLine;  // run as /bin/sh -c <line>
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;  // the owner's supplementary groups, `gid` among them
  std::string userName;
  std::string userHome;
  std::string productHome;
  std::vector<std::string> passEnv;   // NAME=value entries allowed through
  SystemDefaults defaults;            // limits and scheduling the job starts with
};

/// Every job starts with this umask, whoever runs the dispatch.
inline constexpr mode_t kJobUmask = 022;

/// The job's whole environment: a fixed PATH with <home>/bin first, the
/// owner's HOME, USER and LOGNAME, SHELL, VL_HOME, and the allowed entries.
std::vector<std::string> jobEnvironment(const JobStart& js);

/// Picks from `environ`-style entries the ones a job may inherit from its
/// own owner: TZ, LANG and LC_*.
std::vector<std::string> allowedEnvironment(char** env);

class JobLauncher {
 public:
  virtual ~JobLauncher() = default;
  /// Starts the job in the background and returns at once. False (with a
  /// reason) when it could not be started.
  virtual bool start(const JobStart& js, std::string& why) = 0;
};

/// The real launcher: a detached process in its own session, standard input
/// from /dev/null, no other descriptor but a pipe for its standard output
/// and error, the owner's user id and groups for good, the system's limits
/// and scheduling. A root process of the same session, the relay, copies the
/// pipe to the end of the job log (job_log.h), root's own file: no job holds
/// the log, so none can truncate or rewrite another job's lines, and no user
/// can read it. Relays are bounded per owner (relay_slots.h).
class ShellJobLauncher : public JobLauncher {
 public:
  explicit ShellJobLauncher(std::string logPath) : logPath_(std::move(logPath)) {}
  bool start(const JobStart& js, std::string& why) override;

 private:
  std::string logPath_;
};
