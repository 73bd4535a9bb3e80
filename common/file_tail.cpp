/*
 * Reads the last bounded part of a file with positioned reads and keeps only the whole lines in
 * it.
 */
#include "common/file_tail.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "common/full_io.h"

bool readTailLines(int fd, std::size_t max, std::string& out, off_t* end) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  off_t size = st.st_size;
  // Example: size 1000 and max 100 give from 900, then 899, so the byte before the tail shows
  // whether the tail starts a line.
  off_t from = size > static_cast<off_t>(max) ? size - static_cast<off_t>(max) : 0;
  // One byte more than the bound, to tell whether the tail starts a line.
  bool cut = from > 0;
  if (cut) --from;
  std::string text(static_cast<std::size_t>(std::min<off_t>(size - from, static_cast<off_t>(max) + 1)), '\0');
  std::size_t got = readFullyAt(fd, text.data(), text.size(), from);
  // A short read that ended at end of file, with errno 0, still counts as success.
  bool ok = got == text.size() || errno == 0;
  if (end != nullptr) *end = from + static_cast<off_t>(got);
  text.resize(got);
  if (cut) {
    std::size_t lf = text.find('\n');
    text.erase(0, lf == std::string::npos ? text.size() : lf + 1);
  }
  out = std::move(text);
  return ok;
}
