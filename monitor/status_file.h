#pragma once

#include <sys/stat.h>

#include <cstdio>

// Opening the job's status file. Its path comes from the command line and
// the file from whoever could write its folder: a FIFO or device there
// must not block the monitor before (or inside) its event loop, nor be read
// as status lines.

/// A read stream on the regular file at `path`, opened without ever
/// waiting; `st` gets what fstat saw on it. nullptr when it cannot be
/// opened or is no regular file, with errno saying why: the open's own
/// error, EISDIR for a directory, EINVAL for any other kind of file.
std::FILE* openStatusFile(const char* path, struct stat* st);
