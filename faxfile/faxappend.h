#pragma once

// faxappend: appends the pages of one fax data file to another, numbering
// them after the target's pages and updating the target's page count.

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "common/fax_header.h"

/// The target path named by a target argument: the path after the third
/// "%" in the form %<number>%<number>%<path> (the path ends at white
/// space), else the argument itself.
std::string faxappendTargetPath(const std::string& arg);

/// How a target takes the source's pages.
struct AppendPlan {
  tFaxHdr kept;                   // the first header, written back with the new count
  int existing = 0;               // the pages the target holds
  int offset = 0;                 // added to each appended page's position (1, 2, ...)
  std::int8_t resolution = 0;     // given to every appended page
  const char* refusal = nullptr;  // the message, naming the target, when it takes none
};

/// The plan for a target that is a `regular` file of `size` bytes, whose
/// first header is `first` when a whole one was read (else null), and whose
/// counted pages are all within the readers' reach when `reachable`; `sourceFirst`
/// is the source's first header.
AppendPlan planAppend(bool regular, off_t size, const tFaxHdr* first, bool reachable, const tFaxHdr& sourceFirst);

/// The whole run; returns the exit status.
int faxappendMain(int argc, const char* const* argv);
