/*
 * Sizes the run's writes and tests a file size limit against them.
 */
#include "write_limit.h"

#include <algorithm>

std::uint64_t bytesTheRunMayWrite(std::uint64_t sharedLogSize, std::uint64_t statusFileSize) {
  return std::max(sharedLogSize, statusFileSize) + kWriteHeadroom;
}

bool limitCutsTheRun(rlim_t limit, std::uint64_t mayWrite) {
  // RLIM_INFINITY never cuts; any smaller finite limit does.
  return limit != RLIM_INFINITY && static_cast<std::uint64_t>(limit) < mayWrite;
}
