/*
 * Decides whether a name may be a job name and returns the first fault found: plain-name, length
 * and separator checks first, then the sender's log prefix, then each colon-separated piece.
 */
#include "job_name.h"

bool isPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c == '/' || isControlByte(c)) return false;
  return true;
}

JobNameFault jobNameFault(std::string_view name) {
  if (!isPlainName(name) || name.size() > kMaxJobNameLength ||
      name.find_first_of(kJobWordSeparators) != std::string_view::npos)
    return JobNameFault::kNotPlain;
  if (name.substr(0, kSendersOwnLogPrefix.size()) == kSendersOwnLogPrefix) return JobNameFault::kSendersOwnLog;
  // The sender splits the name at colons into its data file names, empty
  // pieces skipped.
  std::size_t start = 0;
  // The loop runs while start is at most the size, so the piece after a trailing colon is also
  // seen. For "a:.." the pieces are "a" and "..", which gives kBadDataName.
  while (start <= name.size()) {
    std::size_t colon = name.find(':', start);
    std::string_view piece = name.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (piece == "." || piece == "..") return JobNameFault::kBadDataName;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return JobNameFault::kNone;
}
