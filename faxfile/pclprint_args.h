#pragma once

// Command line of pclprint: pclprint [-nc] [-pnn-nn] filename

#include <string>

struct PclPrintOptions {
  bool noScale = false;    // -n
  bool skipCover = false;  // -c
  int startPage = 0;       // -p; 0 and 0 when no range is given
  int endPage = 0;
  std::string file;
};

enum class PclArgsResult { kOk, kUsage, kInvalidArgument, kEndBeforeStart };

/// Parses argv[1..argc-1]. On kInvalidArgument `bad` names the argument.
PclArgsResult parsePclPrintArgs(int argc, const char* const* argv, PclPrintOptions& opt, std::string& bad);

/// Reads "%d-%d" from `text` as the page range; numbers not given stay 0.
void parsePageRange(const char* text, int& start, int& end);
