#pragma once

// faxappend: appends the pages of one fax data file to another, numbering
// them after the target's pages and updating the target's page count.

#include <string>

/// The target path named by a target argument: the path after the third
/// "%" in the form %<number>%<number>%<path> (the path ends at white
/// space), else the argument itself.
std::string faxappendTargetPath(const std::string& arg);

/// The whole run; returns the exit status.
int faxappendMain(int argc, const char* const* argv);
