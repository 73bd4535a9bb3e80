#pragma once

// The end of every run that got past its first checks: the modem is
// announced free to the receiving daemon, the spooler hears the job status,
// the port and the job's files are released, and the post-process script
// starts last.

#include <string>

struct SenderContext;

/// The exit path: tells the receiving daemon the line is free, reports the
/// job status to the spooler, cleans up and starts the post-process script.
/// The caller then ends the process with iFinalError.
void ExitAll(SenderContext& ctx);

/// Clean-up after a run with final error 0: the port, the open files, the
/// lastlog.ok copy, the -R removals, the job's debug log at levels 1 to 4.
/// (The shared status log goes earlier, before FREE: see ExitAll.)
void cleanFilesNormal(SenderContext& ctx);

/// Clean-up after a failed run: as cleanFilesNormal with lastlog.err, and
/// without the -R removals, so that a job the spooler dispatches again still
/// has its data file.
void cleanFilesError(SenderContext& ctx);

/// Copies the open debug log (ctx.fileErrorLog, as long as it was when the
/// copy began) to <home>/send/log/<name>: a new file put in place by
/// rename, never written through a link. False when it could not.
bool copyDebugLog(const SenderContext& ctx, const std::string& name);

/// Gives the open debug log to the caller (a caller other than root), when
/// it is still root's lone regular file: this run's own log. False when not.
bool handDebugLogToCaller(const SenderContext& ctx);

/// Removes `path` when it is the caller's file (or the caller is root).
void removeCallersFile(const SenderContext& ctx, const std::string& path);
