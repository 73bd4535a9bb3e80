#pragma once

// Files opened on a path that someone else may control (a job's data file,
// a log, a configuration file) are read only when they are regular files: a
// FIFO, device or directory put in their place must not block the program
// or be read as data.

/// `fd` when it is open on a regular file. Otherwise -1, with `fd` closed
/// when it was open.
int keepIfRegularFile(int fd);
