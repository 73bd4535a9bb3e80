#pragma once

// One line of the spool queue: nine tab-separated fields ended by a line feed.

#include <optional>
#include <string>
#include <string_view>

struct tSpoolEntry {
  int status = 0;
  int priority = 0;
  int trycount = 0;
  int maxtries = 0;
  int uid = 0;  // user who added the job; never negative
  long changed = 0;  // seconds since the epoch of the last status change
  std::string from_name;
  std::string to_name;
  std::string job;
};

/// Longest to/from name kept in a line.
inline constexpr std::size_t kMaxQueueNameLength = 20;

/// The line as written to the queue, line feed included:
/// "%02d\t%02d\t%02d\t%02d\t%02d\t%ld\t%.20s\t%.20s\t%s\n". Names are cut by bytes.
std::string formatSpoolEntry(const tSpoolEntry& e);

/// Parses a job line (its line feed, if any, is ignored). Anything that is
/// not exactly nine fields of the written form gives none: such a line is
/// kept in the queue as it is but never acted on.
std::optional<tSpoolEntry> parseSpoolEntry(std::string_view line);

/// A line that begins with "#".
inline bool isCommentLine(std::string_view line) { return !line.empty() && line[0] == '#'; }

/// Reads a whole decimal number as written in a queue field: optional "-",
/// then digits, nothing else, within [min, max].
std::optional<long> parseQueueNumber(std::string_view text, long min, long max);
