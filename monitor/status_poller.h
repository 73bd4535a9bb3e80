#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

// Follows a job's status file through an open stream: once a tick it looks
// whether the file changed and, when it did, reads on from where the last
// read stopped and hands every piece that begins with "STATUS" to a sink.
// Given the file's path, it follows the path: when another file takes the
// name (the sender replacing a file someone else put there first), the
// new one is opened and read from its start, and the old one dropped.

/// What marks a change of the status file: its modification time with
/// nanoseconds together with its size. Whole seconds alone would miss a
/// line written in the same second as the one before it.
struct StatusStamp {
  timespec mtime{};
  off_t size = 0;
  bool operator==(const StatusStamp& o) const {
    return mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && size == o.size;
  }
  bool operator!=(const StatusStamp& o) const { return !(*this == o); }
};

class StatusPoller {
 public:
  /// fgets pieces: at most 511 characters each.
  static constexpr int kPieceSize = 512;

  using Sink = std::function<void(const char* piece)>;

  /// Does not take ownership of `statusFile`; it is never closed here.
  /// With a `path` (the one `statusFile` was opened on), the file that
  /// bears the name is followed; streams opened for that are its own.
  explicit StatusPoller(FILE* statusFile, std::string path = {});
  ~StatusPoller();
  StatusPoller(const StatusPoller&) = delete;
  StatusPoller& operator=(const StatusPoller&) = delete;

  /// One tick. The first only records the stamp; later ones read when the
  /// stamp differs from the one seen last, and a tick that finds another
  /// regular file under the path reads that one whole. Returns the number
  /// of pieces handed to `show`. A failing stat changes nothing.
  int poll(const Sink& show);

  bool started() const { return started_; }

 private:
  int readNewPieces(const Sink& show);
  bool followReplacement(const struct stat& named);

  FILE* statusFile_;
  bool ownsFile_ = false;
  std::string path_;
  struct stat current_ {};  // the file statusFile_ reads
  struct stat refused_ {};  // the last file under the path that could not be followed
  bool started_ = false;
  StatusStamp lastStatusTime_;
};
