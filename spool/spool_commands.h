#pragma once

// The job commands of vlspool. Each takes the run state and the argument
// vector (argv[1] is the command word) and returns the exit status.
// Running out of memory is not handled here: the spooler's one guard around
// every command ends the run and cleans up alike for all of them.

#include <optional>
#include <string>

#include "spool_context.h"
#include "spool_entry.h"

int spoolAdd(SpoolContext& ctx, int argc, char** argv);
int spoolDelete(SpoolContext& ctx, int argc, char** argv);
int spoolSetStatus(SpoolContext& ctx, int argc, char** argv);
int spoolSetTries(SpoolContext& ctx, int argc, char** argv);
int spoolList(SpoolContext& ctx, int argc, char** argv);
int spoolKill(SpoolContext& ctx, int argc, char** argv);
int spoolPurge(SpoolContext& ctx, int argc, char** argv);

/// The first job line of `job`, with its place in `lines`.
struct FoundLine {
  std::size_t index;
  tSpoolEntry entry;
};
std::optional<FoundLine> findJobLine(const QueueLines& lines, const std::string& job);

/// Removes the job's command file (with `withCommand`) and, unless
/// `commandOnly`, those of its data, log and status files that belong to
/// `owner` (any owner when none). Those three directories are open to every
/// user, so a file of the job's name may be anybody's: only the job owner's
/// own files go. A missing file is no error.
void removeJobFiles(const SpoolContext& ctx, const std::string& job, bool withCommand, bool commandOnly,
                    std::optional<uid_t> owner);

/// For a named job the dispatcher found nothing to start for: says so when
/// the job was queued without tries (no `Retries` in the configuration),
/// which no dispatch ever starts.
void tellNeverStarted(const SpoolContext& ctx, const QueueLines& lines, const std::string& job);
