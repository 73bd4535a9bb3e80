#pragma once

// Opening the files of a job. The sender runs as root, and the job's names
// come from its caller, so no open here follows a symbolic link, and the
// data file and the port are reached with the caller's own rights.

#include <cstddef>
#include <cstdint>
#include <sys/stat.h>
#include <string>

#include "common/privilege.h"

/// Opens (creating, mode 0644) the job's status file for appending and
/// reading. An existing file is used only when it is a regular file with one
/// link and the invoker's (root: anyone's); anything else fails with EPERM
/// and is left as it is. A file it creates is given to the invoker, whose
/// file it is. -1 with errno set. `made` (when given) tells whether this
/// call created the file.
int openJobStatusFile(const std::string& path, const InvokerIds& invoker, bool* made = nullptr);

/// Verdict on the start of a data file (`n` bytes read, at most 64): 0 when
/// it may be sent, 131 when it is no fax data file: shorter than one header,
/// a signature other than the product's, no pages, or an empty first page.
int judgeFirstHeader(const std::uint8_t* data, std::size_t n);

/// Opens the data file with the invoker's rights (regular files only) and
/// judges its first header: 0, 130 (cannot be opened) or 131.
int checkDataFile(const std::string& path, const InvokerIds& invoker);

/// The port test: the path is valid, names a character device that is a
/// terminal, and the invoker may open it for reading and writing. Returns
/// that descriptor (non-blocking, close-on-exec), which the run keeps for
/// every later use of the port; -1 with errno set.
int testPort(const std::string& path, const InvokerIds& invoker);

/// A named pipe of `owner` that no one else may open, or that its group
/// (the daemon's) may both read and write.
bool isPrivatePipe(const struct stat& st, uid_t owner);

/// Opens the named pipe to the receiving daemon for reading and writing,
/// creating it (root's group, mode 0600) when it is missing, and makes the descriptor
/// blocking. -1 when no open succeeded or the pipe is not private (see
/// isPrivatePipe, owner: the effective user). `firstOpenFailed` tells
/// whether the pipe had to be made or could not be used; `fcntlError`
/// receives the system's error text when the flags could not be cleared.
int openDaemonPipe(const std::string& path, bool* firstOpenFailed, std::string* fcntlError);
int openDaemonPipe(const std::string& path, std::string* fcntlError);

/// The paths of a job's files (empty: none).
struct JobPaths {
  std::string data;
  std::string status;
  std::string log;
};

/// The job must be the invoker's (root may run any job): false when any of
/// its existing files is someone else's, except a log of root's beside the
/// invoker's status file.
bool jobBelongsToInvoker(const JobPaths& job, const InvokerIds& invoker);
