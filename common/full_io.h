#pragma once

// read(2), write(2) and pwrite(2) until every byte is through: a transfer
// cut short goes on with the rest, one interrupted by a signal is made
// again.

#include <sys/types.h>

#include <cstddef>
#include <string>

/// The number of bytes read into `data`: `n` unless the file ended (errno
/// then 0) or a read failed first (errno then tells why).
std::size_t readFully(int fd, void* data, std::size_t n);

/// readFully from file offset `at`, leaving the file offset alone.
std::size_t readFullyAt(int fd, void* data, std::size_t n, off_t at);

/// False at the first write that fails; errno then tells why (EIO for a
/// write that took nothing).
bool writeFully(int fd, const void* data, std::size_t n);

/// writeFully at file offset `at`, leaving the file offset alone.
bool writeFullyAt(int fd, const void* data, std::size_t n, off_t at);

/// Appends at most the first `max` bytes of `fd` to `out`. False on error.
bool readHead(int fd, std::size_t max, std::string& out);
