#pragma once

// Decisions of the help file reader that need no file: comparing and
// rewriting topic names, trimming titles, and the topic order.

#include <cstdint>
#include <string>
#include <vector>

#include "help/help_records.h"

/// Case-insensitive order of two texts (the running locale's toupper); a
/// text that ends first sorts first. Negative, 0 or positive like strcmp,
/// but only ever -1, 0 or 1.
int CompareNoCase(const char* a, const char* b);

/// The name under which `name` is looked up in the name index: digits only
/// (or empty) unchanged; "prefix#rest" with no "." in the prefix becomes
/// "prefix.htm#rest"; a name with neither "#" nor "." gets ".htm".
std::string TopicLookupName(const std::string& name);

/// A topic title without its trailing newlines, blanks and tabs.
std::string TrimTitle(std::string title);

/// Index of the topic after / before `current` in directory order, wrapping
/// around; -1 when the directory holds no topic.
long NextTopicIndex(const std::vector<DirectoryEntry>& directory, long current);
long PrevTopicIndex(const std::vector<DirectoryEntry>& directory, long current);
