#pragma once

// A faxappend run caught before its last step: it holds the target's
// advisory lock, its pages are written behind the counted ones, and the
// page count is still to be written.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/fax_header.h"
#include "tests/support/faxfile/tool_run.h"

/// Runs `tool` (a run of a fax file tool on `path`) while such an append
/// holds `path`: half a second into the run, time enough for a tool that
/// does not wait, the append writes `count` into the first header and ends.
/// False when the append could not lock or write the file.
template <typename Tool>
bool runDuringAppend(const std::string& path, std::int16_t count, Tool tool, ToolResult& result) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // the lock is this open's alone
  tFaxHdr first;
  bool ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 &&
            ::pread(fd, first.raw.data(), kFaxHdrSize, 0) == static_cast<ssize_t>(kFaxHdrSize);
  std::thread run([&] { result = tool(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  first.set_num_pages(count);
  ok = ok && writeFaxHdrAt(fd, 0, first);
  if (fd >= 0) ::close(fd);  // the append ends, and its lock with it
  run.join();
  return ok;
}
