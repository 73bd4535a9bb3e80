#pragma once

// Status entries carry the time they were written; tests compare them
// without it.

#include <string>
#include <string_view>

/// `text` with each line's trailing time cut: " @ <digits and colons>" and,
/// with `durations`, " DURATION <digits and colons>" just before the line
/// feed. A last line without its line feed is kept whole.
inline std::string withoutTrailingTimes(std::string_view text, bool durations = false) {
  auto isTime = [](std::string_view t) {
    return !t.empty() && t.find_first_not_of("0123456789:") == std::string_view::npos;
  };
  auto cut = [&](std::string_view line) {
    const std::string_view markers[] = {" @ ", durations ? " DURATION " : " @ "};
    for (std::string_view marker : markers) {
      std::size_t at = line.rfind(marker);
      if (at != std::string_view::npos && isTime(line.substr(at + marker.size()))) return line.substr(0, at);
    }
    return line;
  };
  std::string out;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string_view::npos; start = nl + 1) {
    out += cut(text.substr(start, nl - start));
    out += '\n';
  }
  out += text.substr(start);
  return out;
}
