#pragma once

// The caller's file size limit and root's writes. The clean start lifts the
// limit; where root may not raise a hard limit the caller lowered (a
// container whose root lacks CAP_SYS_RESOURCE), a write past it fails
// (EFBIG) and would cut a record of the shared status log or the device
// lock in the middle of a hand-over, leaving the receiving daemon a lock or
// a claim it cannot read. So such a run is refused before it asks for the
// line.

#include <sys/resource.h>

#include <cstdint>

/// Room past the largest file the run appends to: the claim and release
/// records, the device lock and the status entries of a long job come to a
/// few KiB; the rest is margin.
inline constexpr std::uint64_t kWriteHeadroom = 1 << 20;

/// The offset up to which the run may write: the largest of the shared
/// status log and the job's status file, plus kWriteHeadroom.
std::uint64_t bytesTheRunMayWrite(std::uint64_t sharedLogSize, std::uint64_t statusFileSize);

/// Can a file size limit of `limit` (RLIM_INFINITY: none) cut a write of the run?
bool limitCutsTheRun(rlim_t limit, std::uint64_t mayWrite);
