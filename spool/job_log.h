#pragma once

// The job log /tmp/.vl_log: root's own file, to which the relays of started
// jobs append the jobs' output. Its room in /tmp is bounded: root's writes
// pass every user's quota and the file system's reserve.

#include <sys/types.h>

#include <cstddef>
#include <string>

/// Most bytes one job's output may add to the log: a sender says a few
/// lines per run; the rest of a job that writes more is dropped.
inline constexpr std::size_t kJobOutputLimit = 64 * 1024;
/// Most bytes of the log. A write that would pass it first moves the log to
/// <log>.old (replacing the one before, or whatever else had that name), so
/// the two hold at most twice this.
inline constexpr off_t kJobLogLimit = 512 * 1024;

/// The line a job's output ends with in the log once it passed its limit.
std::string outputCutNote(std::size_t limit);

/// How many of `chunk` bytes a job that already wrote `written` bytes may
/// still add to the log.
std::size_t jobOutputAllowance(std::size_t written, std::size_t chunk, std::size_t limit);

/// Whether a log of `size` bytes must move aside before `chunk` more bytes.
/// A log that is empty takes any chunk.
bool logNeedsRotation(off_t size, std::size_t chunk, off_t limit);

/// Frees the name `path` in the sticky /tmp of whatever another user left
/// there: a file, a link, a named pipe or socket is removed, an empty
/// directory too; a directory with something in it is moved aside whole to
/// "<path>.planted.<random>", so that nothing in it is opened or followed.
/// True when the name is free.
bool clearLogName(const std::string& path);

/// Opens the job log to append, as its owner (root). Whatever else stands under its name
/// (another user's file, left there to turn the log off or to read every
/// job's output; a link; a named pipe; a directory, empty or not) gives way
/// (clearLogName) and root's own file is created exclusively. -1 (errno set)
/// when that cannot be done.
int openJobLog(const std::string& path);

/// Appends one job's output to the log within both limits.
class JobLogWriter {
 public:
  JobLogWriter(std::string path, int fd, std::size_t jobLimit = kJobOutputLimit, off_t logLimit = kJobLogLimit)
      : path_(std::move(path)), fd_(fd), jobLimit_(jobLimit), logLimit_(logLimit) {}
  ~JobLogWriter();
  JobLogWriter(const JobLogWriter&) = delete;
  JobLogWriter& operator=(const JobLogWriter&) = delete;

  /// Keeps what the limits allow of `data`. A failed write (a full disk, a
  /// file size limit) loses that output and nothing else.
  void append(const char* data, std::size_t n);

 private:
  void writeWithinLog(const char* data, std::size_t n);
  std::string path_;
  int fd_;
  std::size_t jobLimit_;
  off_t logLimit_;
  std::size_t written_ = 0;
  bool cut_ = false;
};
