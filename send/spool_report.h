#pragma once

// Reports to the spooler and the post-process script: the programs the
// sender starts. They are started by absolute path under the product home,
// with their arguments passed directly and a fixed environment, never
// through a shell or the caller's PATH.

#include <string>
#include <vector>

#include "common/job_status.h"

struct SenderContext;

/// The job name the spooler knows: the base name of the first data path, or
/// the -x job name while no data path is set; empty when there is neither.
std::string spoolJobName(const SenderContext& ctx);

/// The environment of every child: PATH=<home>/bin:/usr/bin:/bin, and TZ,
/// LANG, LC_*, LOGNAME and USER of the caller.
std::vector<std::string> childEnvironment(const SenderContext& ctx);

/// Starts "<home>/bin/vlspool -stat <job> <status>" in the background with
/// the caller's ids. Nothing when there is no job name.
void reportJobStatus(SenderContext& ctx, int jobStatus);

/// Waits up to `seconds` for the reports started earlier, so that a late
/// report cannot overwrite the final one.
void waitForEarlierReports(SenderContext& ctx, int seconds);

/// The wait for earlier reports before the final one: longer than a report
/// may wait for the spooler's run lock, so that an earlier report still
/// waiting there when the run ends (the spooler busy, a loaded machine) has
/// been applied, or has given up, before the final report starts.
inline constexpr int kEarlierReportsWaitSecs = kSpoolRunLockWaitSecs + 5;

/// Starts "/usr/bin/nohup <home>/bin/<script> <data path> <status>" in the
/// background with the caller's ids; nothing without a script or data path.
void runPostProcess(SenderContext& ctx, int jobStatus);
