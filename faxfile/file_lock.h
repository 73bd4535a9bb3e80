#pragma once

// The advisory lock (flock) the fax file tools share on a fax data file.
// faxappend holds it for its whole run and writes the page count last, so
// whoever holds it sees the file with every append either committed or not
// begun: bitswap holds it from its first read until its new copy is in
// place, pclprint while it reads and marks the first header. The lock is
// the file's own, whatever name it is reached by; it ends when its open
// file description is closed.

/// Waits until `fd` holds the file's lock. A file system without locks
/// lets the caller go on unlocked.
void lockFaxFile(int fd);

/// Gives the lock back before `fd` is closed.
void unlockFaxFile(int fd);
