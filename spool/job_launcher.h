#pragma once

// Starts a job's command line as the user who queued it.

#include <sys/types.h>

#include <string>
#include <vector>

struct JobStart {
  std::string commandLine;  // run as /bin/sh -c <line>
  uid_t uid;
  gid_t gid;
  std::string userName;
  std::string userHome;
  std::string productHome;
  mode_t umask;                       // the caller's, for the files the job makes
  std::vector<std::string> passEnv;   // NAME=value entries allowed through
};

/// The job's whole environment: a fixed PATH with <home>/bin first, the
/// owner's HOME, USER and LOGNAME, SHELL, VL_HOME, and the allowed entries.
std::vector<std::string> jobEnvironment(const JobStart& js);

/// Picks from `environ`-style entries the ones a job may inherit: TZ, LANG
/// and LC_*.
std::vector<std::string> allowedEnvironment(char** env);

class JobLauncher {
 public:
  virtual ~JobLauncher() = default;
  /// Starts the job in the background and returns at once. False (with a
  /// reason) when it could not be started.
  virtual bool start(const JobStart& js, std::string& why) = 0;
};

/// The real launcher: a detached process in its own session, standard input
/// from /dev/null, standard output and error appended to the job log, no
/// other descriptor, the owner's group and user id for good (no other group).
class ShellJobLauncher : public JobLauncher {
 public:
  explicit ShellJobLauncher(std::string logPath) : logPath_(std::move(logPath)) {}
  bool start(const JobStart& js, std::string& why) override;

 private:
  int openJobLog(std::string& warning) const;
  std::string logPath_;
};
