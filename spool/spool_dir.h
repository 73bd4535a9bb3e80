#pragma once

// The spool directory, held open by descriptor so every file in it is
// reached relative to the directory that was checked at start-up.

#include <sys/types.h>

#include <string>
#include <vector>

#include "common/full_io.h"

/// The queue as lines, each with its own line feed (the last one may lack it).
using QueueLines = std::vector<std::string>;

/// Splits file content into lines that keep their line feeds.
QueueLines splitQueueLines(const std::string& content);
/// Joins lines again; a line without a line feed that is followed by another
/// line gets one, so two lines never merge.
std::string joinQueueLines(const QueueLines& lines);

/// The file offset at which line `index` starts.
off_t lineOffset(const QueueLines& lines, std::size_t index);

/// Tells a write that failed for want of room: a full file system, a full
/// quota or a file size limit.
bool isLackOfRoom(int err);

class SpoolDir {
 public:
  SpoolDir() = default;
  ~SpoolDir();
  SpoolDir(const SpoolDir&) = delete;
  SpoolDir& operator=(const SpoolDir&) = delete;

  enum class OpenResult { Ok, Missing, Unsafe };
  /// Opens the directory without following a symbolic link and checks that
  /// only `owner` can write it.
  OpenResult open(const std::string& path, uid_t owner);
  int fd() const { return fd_; }

  /// The queue is absent, or a regular file owned by the trusted owner that
  /// nobody else may write.
  bool queueIsSafe() const;

  enum class ReadResult { Ok, Absent, Error };
  /// Reads the whole queue. Error sets errno.
  ReadResult readQueue(QueueLines& lines) const;
  bool exists(const char* name) const;

  /// Writes `lines` to the new copy of the queue, checking every write, and
  /// flushes it to disk. On failure the copy is removed and errno tells why;
  /// `failedAtCreate` tells a failed create apart.
  bool writeNewQueue(const QueueLines& lines, bool* failedAtCreate = nullptr) const;
  /// Renames the new copy over the queue: the queue is always either the old
  /// or the new one, whatever happens.
  bool commitNewQueue() const;
  void dropNewQueue() const;
  /// writeNewQueue, then commitNewQueue.
  bool replaceQueue(const QueueLines& lines, bool* failedAtCreate = nullptr) const;

  /// Writes `newLine` over line `index` of the queue as `lines` holds it,
  /// in the file itself, and flushes it to disk: for a full file system,
  /// where no new copy fits. Only a line of the same length, and only while
  /// the queue still holds the old line at its place. One write of one
  /// line: a run killed at any instant leaves the old line or the new one.
  /// False (errno set) otherwise.
  bool rewriteLineInPlace(const QueueLines& lines, std::size_t index, const std::string& newLine) const;

  /// A job command file is first written under a name no job can have
  /// (mode 0600), then renamed to the job's name.
  bool writeNewCommand(const std::string& content) const;
  bool commitNewCommand(const std::string& job) const;
  void dropNewCommand() const;

 private:
  int fd_ = -1;
  uid_t owner_ = 0;
};

/// Reads the whole of `fd` into `out`. False on error.
bool readAll(int fd, std::string& out);
