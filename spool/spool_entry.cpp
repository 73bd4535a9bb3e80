/*
 * Converts between queue lines and tSpoolEntry. formatSpoolEntry writes the fixed tab-separated
 * form, and parseSpoolEntry accepts only a line with exactly nine fields of that form. Any other
 * line gives none.
 */
#include "spool_entry.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "common/numbers.h"
#include "job_name.h"

std::string formatSpoolEntry(const tSpoolEntry& e) {
  // Names are cut to 20 bytes, which is the parser's upper limit.
  std::string from = e.from_name.substr(0, kMaxQueueNameLength);
  std::string to = e.to_name.substr(0, kMaxQueueNameLength);
  const char* fmt = "%02d\t%02d\t%02d\t%02d\t%02d\t%ld\t%s\t%s\t%s\n";
  // The first snprintf, given no buffer, only measures the line. The second writes it into n+1
  // bytes, and resize then drops the terminator.
  int n = std::snprintf(nullptr, 0, fmt, e.status, e.priority, e.trycount, e.maxtries, e.uid, e.changed,
                        from.c_str(), to.c_str(), e.job.c_str());
  std::string line(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(line.data(), line.size(), fmt, e.status, e.priority, e.trycount, e.maxtries, e.uid, e.changed,
                from.c_str(), to.c_str(), e.job.c_str());
  line.resize(static_cast<std::size_t>(n));
  return line;
}

std::optional<long> parseQueueNumber(std::string_view text, long min, long max) {
  return parseBoundedLong(text, min, max, NumberSign::kMinusOnly);
}

std::optional<tSpoolEntry> parseSpoolEntry(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (isCommentLine(line)) return std::nullopt;
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    // Splits at every tab and keeps empty fields: "a\t\tb" gives three fields, so a doubled tab
    // breaks the count of nine.
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 9) return std::nullopt;
  int ints[5];
  for (int k = 0; k < 5; ++k) {
    auto v = parseQueueNumber(fields[k], INT_MIN, INT_MAX);
    if (!v) return std::nullopt;
    ints[k] = static_cast<int>(*v);
  }
  auto changed = parseQueueNumber(fields[5], LONG_MIN + 1, LONG_MAX);
  // ints[4] is the uid, which must not be negative.
  if (!changed || ints[4] < 0) return std::nullopt;
  for (int k = 6; k <= 7; ++k)
    if (fields[k].empty() || fields[k].size() > kMaxQueueNameLength) return std::nullopt;
  std::string job(fields[8]);
  if (!isValidJobName(job)) return std::nullopt;
  tSpoolEntry e;
  e.status = ints[0];
  e.priority = ints[1];
  e.trycount = ints[2];
  e.maxtries = ints[3];
  e.uid = ints[4];
  e.changed = *changed;
  e.from_name = std::string(fields[6]);
  e.to_name = std::string(fields[7]);
  e.job = std::move(job);
  return e;
}
