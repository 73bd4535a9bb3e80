#pragma once

#include <string>

/// Longest job name: it becomes a file name in four directories.
inline constexpr std::size_t kMaxJobNameLength = 255;

/// A job name is one plain file name: not empty, not "." or "..", at most
/// kMaxJobNameLength bytes, no "/", blank, and no control character (tab,
/// CR, LF, any other C0 byte or DEL), so it can neither leave its directory
/// nor split a queue line.
bool isValidJobName(const std::string& name);

/// A valid job name that is also free to be a file in the spool directory,
/// where the queue, its new copy and the run lock already have their names.
bool isSpoolJobName(const std::string& name);

/// The to/from name as it may stand in a queue line: tab, CR, LF and every
/// other control character become blanks (the names are only displayed),
/// and an empty name becomes "Undefined".
std::string displayName(const std::string& name);
