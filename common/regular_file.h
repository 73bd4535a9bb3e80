#pragma once

#include <sys/stat.h>

// Files opened on a path that someone else may control (a job's data file,
// a log, a configuration file) are read only when they are regular files: a
// FIFO, device or directory put in their place must not block the program
// or be read as data.

/// `fd` when it is open on a regular file. Otherwise -1, with `fd` closed
/// when it was open.
int keepIfRegularFile(int fd);

/// Whether two looks at a path saw the same file: a name swapped between
/// them shows as another device or inode.
inline bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
