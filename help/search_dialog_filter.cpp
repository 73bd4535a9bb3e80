/*
 * Narrows the search dialog's keyword list to the entries that contain every typed word.
 * SearchWords splits the text at spaces and tabs and upper-cases each word. FilterKeywordIndices
 * then starts from all usable indexes and filters them once per word, keeping their order.
 */
#include "help/search_dialog_filter.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsSearchBlank(char c) { return c == ' ' || c == '\t'; }

std::string Upper(const std::string& s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

std::vector<std::string> SearchWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSearchBlank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !IsSearchBlank(text[i])) ++i;
    if (i > start) words.push_back(Upper(text.substr(start, i - start)));
  }
  return words;
}

std::vector<int> FilterKeywordIndices(const std::vector<KeywordEntry>& keywords, int keywordCount,
                                      const std::string& text) {
  // keywordCount is clamped to 0..keywords.size(), so a count of 5 with 3 entries reads 3 and a
  // negative count keeps nothing.
  int count = std::min<int>(std::max(keywordCount, 0), static_cast<int>(keywords.size()));
  std::vector<int> kept;
  for (int i = 0; i < count; ++i) kept.push_back(i);
  for (const std::string& word : SearchWords(text)) {
    std::vector<int> next;
    for (int i : kept)
      if (Upper(keywords[static_cast<std::size_t>(i)].text).find(word) != std::string::npos) next.push_back(i);
    kept.swap(next);
  }
  return kept;
}
