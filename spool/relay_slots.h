#pragma once

// Each started job's output reaches the job log through a root process, its
// relay, which lives until every process of the job has closed its output:
// a job that leaves a background process behind keeps its relay alive. A
// user's jobs may keep at most kRelaysPerOwner relays at once; each relay
// holds one of its owner's slots, a lock the kernel frees when it ends.

#include <sys/types.h>

#include <string>

inline constexpr int kRelaysPerOwner = 8;

/// The byte of the slot file that stands for slot `slot` of `owner`.
off_t relaySlotOffset(uid_t owner, int slot);

/// Takes a free slot of `owner` in the slot file `path` (root's, made if
/// absent). The slot is held for as long as the returned descriptor, or a
/// copy made by fork or dup, stays open anywhere. -1 when every slot of the
/// owner is held (errno EBUSY) or the file cannot be used.
int takeRelaySlot(const std::string& path, uid_t owner);
