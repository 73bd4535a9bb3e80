#pragma once

// The search dialog's filter: which keywords hold every word of a text.

#include <string>
#include <vector>

#include "help/help_records.h"

// Indexes into `keywords` (in their order) of the entries whose text holds
// every blank-separated word of `text` (blanks are spaces and tabs),
// regardless of case; all entries for a text of blanks only. Bytes from
// 0x80 up compare as they are.
std::vector<int> FilterKeywordIndices(const std::vector<KeywordEntry>& keywords, int keywordCount,
                                      const std::string& text);

// The words of a search text, upper-cased.
std::vector<std::string> SearchWords(const std::string& text);
