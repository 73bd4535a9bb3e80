#pragma once

// Walking a text read whole (the queue, status files, the shared status
// log, forward files, /proc texts) line by line.

#include <string_view>

/// Whether each line handed on still ends in its line feed (the last line of
/// a text may have none either way).
enum class LineFeed { kKept, kDropped };

/// Calls fn with each line of `text` in turn until fn returns false.
template <typename Fn>
void forEachLine(std::string_view text, LineFeed feed, Fn fn) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
    std::size_t end = feed == LineFeed::kKept || lf == std::string_view::npos ? next : lf;
    if (!fn(text.substr(start, end - start))) return;
    start = next;
  }
}
