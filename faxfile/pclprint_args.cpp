/*
 * Parses pclprint's command line: either a lone file name, or an option word searched for n, c and
 * p, an optional second -p word, then the file name.
 */
#include "pclprint_args.h"

#include <cstring>

#include "common/numbers.h"

// Reads end only when a '-' directly follows a scanned start; otherwise end keeps its value.
void parsePageRange(const char* text, int& start, int& end) {
  const char* p = text;
  if (!scanInt(p, start)) return;
  if (*p != '-') return;
  ++p;
  scanInt(p, end);
}

PclArgsResult parsePclPrintArgs(int argc, const char* const* argv, PclPrintOptions& opt, std::string& bad) {
  if (argc < 2) return PclArgsResult::kUsage;
  if (argc == 2) {
    opt.file = argv[1];
    return PclArgsResult::kOk;
  }
  const char* first = argv[1];
  if (first[0] != '-') {
    bad = first;
    return PclArgsResult::kInvalidArgument;
  }
  if (std::strchr(first, 'n')) opt.noScale = true;
  if (std::strchr(first, 'c')) opt.skipCover = true;
  if (first[1] == 'p') parsePageRange(first + 2, opt.startPage, opt.endPage);
  const char* second = argv[2];
  if (second[0] == '-' && second[1] == 'p') parsePageRange(second + 2, opt.startPage, opt.endPage);
  if (second[0] == '-') {
    // The file name follows the second option; without it there is nothing to print.
    if (argc < 4) return PclArgsResult::kUsage;
    opt.file = argv[3];
  } else {
    opt.file = second;
  }
  // A single page such as -p3 gives start 3 and end 3; with no range both stay 0, which the caller
  // treats as all pages.
  if (opt.endPage == 0) opt.endPage = opt.startPage;
  if (opt.endPage < opt.startPage && opt.endPage != 0) return PclArgsResult::kEndBeforeStart;
  return PclArgsResult::kOk;
}
