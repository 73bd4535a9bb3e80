#pragma once

#include <sys/types.h>

#include <cstdio>
#include <ctime>
#include <functional>

// Follows a job's status file through an open stream: once a tick it looks
// whether the file changed and, when it did, reads on from where the last
// read stopped and hands every piece that begins with "STATUS" to a sink.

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
  explicit StatusPoller(FILE* statusFile) : statusFile_(statusFile) {}

  /// One tick. The first only records the stamp; later ones read when the
  /// stamp differs from the one seen last. Returns the number of pieces
  /// handed to `show`. A failing fstat changes nothing.
  int poll(const Sink& show);

  bool started() const { return started_; }
  const StatusStamp& lastStatusTime() const { return lastStatusTime_; }

 private:
  int readNewPieces(const Sink& show);

  FILE* statusFile_;
  bool started_ = false;
  StatusStamp lastStatusTime_;
};
