#include "monitor/status_poller.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "common/indexof.h"
#include "common/regular_file.h"
#include "monitor/status_file.h"

namespace {

StatusStamp stampOf(const struct stat& st) {
  StatusStamp s;
  s.mtime = st.st_mtim;
  s.size = st.st_size;
  return s;
}

}  // namespace

StatusPoller::StatusPoller(FILE* statusFile, std::string path) : statusFile_(statusFile), path_(std::move(path)) {
  if (::fstat(fileno(statusFile_), &current_) != 0) current_ = {};
}

StatusPoller::~StatusPoller() {
  if (ownsFile_) std::fclose(statusFile_);
}

bool StatusPoller::followReplacement(const struct stat& named) {
  if (sameFile(named, refused_)) return false;
  struct stat st;
  FILE* f = openStatusFile(path_.c_str(), &st);
  if (f == nullptr) {
    // No regular file, or one that cannot be read (yet): it is never
    // shown, and the old file is followed on. Only a file of another kind
    // is not tried again.
    if (!S_ISREG(named.st_mode)) refused_ = named;
    return false;
  }
  if (ownsFile_) std::fclose(statusFile_);
  statusFile_ = f;
  ownsFile_ = true;
  current_ = st;
  return true;
}

int StatusPoller::poll(const Sink& show) {
  // One stat of the path a tick: while it names the file being read, it
  // gives that file's stamp as well.
  struct stat st;
  bool named = !path_.empty() && ::stat(path_.c_str(), &st) == 0;
  if (named && !sameFile(st, current_) && followReplacement(st)) {
    started_ = true;
    lastStatusTime_ = stampOf(current_);
    return readNewPieces(show);
  }
  if (!named || !sameFile(st, current_)) {
    if (::fstat(fileno(statusFile_), &st) != 0) return 0;
  }
  StatusStamp now = stampOf(st);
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
