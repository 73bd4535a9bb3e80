#pragma once

// Logs and status files that other users can grow are read from their end
// only, so their size costs nothing.

#include <sys/types.h>

#include <cstddef>
#include <string>

/// The whole lines among the last `max` bytes of the file `fd` (all of it
/// when it is smaller): a line cut by the bound is left out. Read with
/// pread(2), so the file offset stays. `end`, when given, is set to the
/// offset just past what was read. False when the file cannot be read
/// (errno then tells why).
bool readTailLines(int fd, std::size_t max, std::string& out, off_t* end = nullptr);
