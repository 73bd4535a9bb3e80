#include "monitor/status_poller.h"

#include <sys/stat.h>

#include <cstring>

#include "common/indexof.h"

namespace {

bool stampOf(FILE* f, StatusStamp* out) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0) return false;
  out->mtime = st.st_mtim;
  out->size = st.st_size;
  return true;
}

}  // namespace

int StatusPoller::poll(const Sink& show) {
  StatusStamp now;
  if (!stampOf(statusFile_, &now)) return 0;
  if (!started_) {
    started_ = true;
    lastStatusTime_ = now;
    return 0;
  }
  if (now == lastStatusTime_) return 0;
  lastStatusTime_ = now;
  return readNewPieces(show);
}

int StatusPoller::readNewPieces(const Sink& show) {
  // End of file is sticky in the stream: without clearing it, lines
  // appended after an earlier read reached the end are never read.
  clearerr(statusFile_);
  int shown = 0;
  char piece[kPieceSize];
  for (;;) {
    if (!fgets(piece, sizeof piece, statusFile_)) break;
    size_t len = std::strlen(piece);
    bool whole = len > 0 && piece[len - 1] == '\n';
    if (!whole && feof(statusFile_)) {
      // The writer is still in the middle of this line: read it again
      // whole once the file changes next.
      off_t end = ftello(statusFile_);
      if (end >= static_cast<off_t>(len)) fseeko(statusFile_, end - static_cast<off_t>(len), SEEK_SET);
      break;
    }
    if (indexOf(piece, "STATUS") == 0) {
      show(piece);
      ++shown;
    }
  }
  clearerr(statusFile_);
  return shown;
}
