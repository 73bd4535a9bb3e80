#pragma once

// write(2) until every byte is out: a write cut short goes on with the
// rest, one interrupted by a signal is made again.

#include <cstddef>

/// False at the first write that fails; errno then tells why (EIO for a
/// write that took nothing).
bool writeFully(int fd, const void* data, std::size_t n);
