#pragma once

#include <string>

/// The joined command line: every argument after the program name, each
/// separated from the next by one blank; empty when there are none. Built
/// before the X toolkit removes its own options from argv.
std::string joinArguments(int argc, const char* const* argv);
