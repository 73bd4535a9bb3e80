/*
 * Helpers that need no file: a case-blind comparison that orders the name index, the rewrite of a
 * requested name into the form the index holds, title trimming, and wrapping walks over the
 * directory's topic entries.
 */
#include "help/help_file_names.h"

#include <cctype>

int CompareNoCase(const char* a, const char* b) {
  std::size_t i = 0;
  // unsigned char: toupper of a negative char is undefined
  auto up = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  while (a[i] != '\0' && b[i] != '\0' && up(a[i]) == up(b[i])) ++i;
  if (a[i] == '\0' && b[i] == '\0') return 0;
  if (a[i] == '\0') return -1;
  if (b[i] == '\0') return 1;
  // Example: "abc" against "ABD" stops at i = 2 and gives -1, since C sorts before D; "ab" against
  // "ABC" gives -1 at the line that checks for a ended.
  return up(a[i]) > up(b[i]) ? 1 : -1;
}

std::string TopicLookupName(const std::string& name) {
  bool digits = true;
  for (char c : name)
    if (c < '0' || c > '9') digits = false;
  if (digits) return name;
  std::size_t hash = name.find('#');
  if (hash != std::string::npos) {
    if (name.substr(0, hash).find('.') != std::string::npos) return name;
    // Example: "intro#s2" becomes "intro.htm#s2" and "#s2" becomes ".htm#s2", while "a.htm#s2" was
    // already returned unchanged by the line before.
    return name.substr(0, hash) + ".htm" + name.substr(hash);
  }
  if (name.find('.') == std::string::npos) return name + ".htm";
  return name;
}

std::string TrimTitle(std::string title) {
  while (!title.empty() && (title.back() == '\n' || title.back() == ' ' || title.back() == '\t'))
    title.pop_back();
  return title;
}

namespace {
bool isTopic(const std::vector<DirectoryEntry>& d, long i) { return d[static_cast<std::size_t>(i)].type == kEntryTopic; }
}  // namespace

long NextTopicIndex(const std::vector<DirectoryEntry>& directory, long current) {
  long count = static_cast<long>(directory.size());
  for (long i = current + 1; i < count; ++i)
    if (i >= 0 && isTopic(directory, i)) return i;
  // With no topic after `current`, the search restarts at 0, so with topics at 0 and 2 and current
  // 2 the result is 0; a sole topic returns its own index.
  for (long i = 0; i < count; ++i)
    if (isTopic(directory, i)) return i;
  return -1;
}

long PrevTopicIndex(const std::vector<DirectoryEntry>& directory, long current) {
  long count = static_cast<long>(directory.size());
  for (long i = current - 1; i >= 0; --i)
    if (i < count && isTopic(directory, i)) return i;
  for (long i = count - 1; i >= 0; --i)
    if (isTopic(directory, i)) return i;
  return -1;
}
