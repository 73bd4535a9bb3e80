#pragma once

// The job commands of vlspool. Each takes the run state and the argument
// vector (argv[1] is the command word) and returns the exit status.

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

/// Removes the job's command file and, unless `commandOnly`, its data, log
/// and status files; a missing file is no error. With `onlyOwnedBy` set,
/// only files owned by that user are removed.
void removeJobFiles(const SpoolContext& ctx, const std::string& job, bool commandOnly,
                    std::optional<uid_t> onlyOwnedBy = std::nullopt);
