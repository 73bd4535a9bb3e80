#pragma once

// What a job may be called. The job name is the key of a queue line and the
// name of the job's command file and of its files under <home>/send; the
// sender takes it as the first word of its -x argument. A new job is queued
// only under a name that the sender takes whole and accepts, so that its
// reports reach the job's own line.

#include <cstddef>
#include <string_view>

/// Longest job name: it becomes a file name in four directories.
inline constexpr std::size_t kMaxJobNameLength = 255;

/// The characters that end the job word of the sender's -x argument.
inline constexpr std::string_view kJobWordSeparators = " \r\n,\"";

/// A C0 control byte or DEL: never part of a name, and shown as a blank.
inline bool isControlByte(unsigned char c) { return c < 0x20 || c == 0x7f; }

/// A name that becomes one path component under the home: not empty, not
/// "." or "..", no "/", no control character (tab, CR, LF, any other C0
/// byte or DEL).
bool isPlainName(std::string_view name);

/// The sender's own files in <home>/send/log (lastlog.ok, lastlog.err and
/// the copies made beside them) begin with this; no job's log may.
inline constexpr std::string_view kSendersOwnLogPrefix = "lastlog.";

enum class JobNameFault {
  kNone,
  kNotPlain,       // not a plain name of at most kMaxJobNameLength bytes, or
                   // a separator of the -x words in it
  kSendersOwnLog,  // its log would be one of the sender's own files
  kBadDataName,    // a piece between colons (a data file name) is "." or ".."
};

/// Why `name` may not be a job name; kNone when it may.
JobNameFault jobNameFault(std::string_view name);

inline bool isJobName(std::string_view name) { return jobNameFault(name) == JobNameFault::kNone; }
