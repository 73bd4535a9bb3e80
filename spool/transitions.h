#pragma once

// The decisions of the job commands over one queue line, free of files.

#include <optional>
#include <string>
#include <vector>

#include "spool_entry.h"

/// The number at the start of a command-line word as strtol reads it
/// (leading blanks, optional sign, digits; the rest is ignored), 0 when the
/// word holds none. None when the number does not fit an int.
std::optional<int> leadingNumber(const char* word);
/// As leadingNumber, but also tells whether the word held a number at all.
std::optional<int> leadingNumber(const char* word, bool& held);

/// A status or try count as `stat` and `tries` take it from the command
/// line: a whole decimal number of digits only that fits an int. None for
/// anything else, which is refused and changes nothing.
std::optional<int> queueCountWord(const char* word);

/// `stat`: the new status replaces the old one, except that 13 leaves a 6 in
/// place; `changed` becomes now; a 1 on a job at its maximum becomes 12.
/// Returns the status as it was before.
int applyStat(tSpoolEntry& e, int newStatus, long now);

/// `tries` with its word: "+" adds one; "-" at the maximum takes one away;
/// otherwise the number in the word (if it holds one) replaces the count, and
/// a sent or failed job whose count is now 0 is waiting again. A count that
/// reaches the maximum makes the job failed. `changed` is not touched.
void applyTries(tSpoolEntry& e, const char* word);

/// The dispatcher's count of one try and its mark, applied to one line: the
/// same as `tries +` followed by `stat 13`. Returns the status that `stat`
/// sees before its change (for its message).
int applyDispatchMark(tSpoolEntry& e, long now);

/// Not in a final status (7, 12, 14) and tries left.
bool isCandidate(const tSpoolEntry& e);
/// The retry interval since the last status change has passed.
bool isDue(const tSpoolEntry& e, long now, long long retryWaitSecs);

/// A candidate for dispatch: its place in the queue and what orders it.
struct Candidate {
  std::size_t lineIndex;
  int priority;
  int trycount;
  std::string job;
  int uid;
};

/// Orders candidates as numbers (lower priority number first, then fewer
/// tries), then by job name byte by byte; the queue order breaks the rest.
void sortCandidates(std::vector<Candidate>& c);
