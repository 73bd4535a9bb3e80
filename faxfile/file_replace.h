#pragma once

// Putting a rewritten file in place of the original without ever leaving
// the original's name without a whole file behind it.

#include <sys/stat.h>

#include <string>

/// A temporary file beside `target` (same directory, so a rename can put it
/// in place), created exclusively from "<dir>/_pfswpXXXXXX". When that
/// directory is not writable the temporary goes to $TMPDIR or /tmp. Returns
/// the open descriptor and fills `path`, or -1 with `path` set to the name
/// tried last.
int createTempBeside(const std::string& target, std::string& path);

/// Puts the finished temporary file `tmpPath` (open as `tmpFd`) in place of
/// `target`, whose status before the rewrite is `targetSt`. The new file
/// gets the target's mode and, where permitted, owner; it is synced and
/// renamed over the target. When a rename cannot keep the target's owner or
/// cannot be done at all, the bytes are copied into the existing target
/// instead, which is never cut shorter before the whole copy is in. On
/// success the temporary name is gone and tmpFd is closed. On a failure
/// `err` says why; the temporary file is kept when the target may already
/// have been changed, so no data is lost.
bool replaceFileSafely(int tmpFd, const std::string& tmpPath, const std::string& target, const struct stat& targetSt,
                       std::string& err);
