/*
 * Table-driven check of parsePclPrintArgs: each case's words are run after a program name into
 * fresh options. The result code, both flags and the start page are always checked; the end page
 * and file only when parsing reached them, and the rejected word only for an invalid argument.
 */
#include "faxfile/pclprint_args.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::vector<const char*> args;  // after the program name
  PclArgsResult result;
  bool noScale, skipCover;
  int start, end;
  const char* file;
};

TEST(PclPrintArgs, Table) {
  // A start page too large for an int, as in -p99999999999-2, comes out as 2147483647 and still
  // fails as end before start.
  const Case cases[] = {
      {{"doc"}, PclArgsResult::kOk, false, false, 0, 0, "doc"},
      {{"-n"}, PclArgsResult::kOk, false, false, 0, 0, "-n"},  // one argument is always the file
      {{"-nc", "doc"}, PclArgsResult::kOk, true, true, 0, 0, "doc"},
      {{"-cn", "doc"}, PclArgsResult::kOk, true, true, 0, 0, "doc"},
      {{"-p2", "doc"}, PclArgsResult::kOk, false, false, 2, 2, "doc"},
      {{"-p2-5", "doc"}, PclArgsResult::kOk, false, false, 2, 5, "doc"},
      {{"-n", "-p2-3", "doc"}, PclArgsResult::kOk, true, false, 2, 3, "doc"},
      {{"-c", "-p4", "doc"}, PclArgsResult::kOk, false, true, 4, 4, "doc"},
      {{"-p3-2", "doc"}, PclArgsResult::kEndBeforeStart, false, false, 3, 2, "doc"},
      {{"-p99999999999-2", "doc"}, PclArgsResult::kEndBeforeStart, false, false, 2147483647, 2, "doc"},
      {{"-pxyz", "doc"}, PclArgsResult::kOk, false, false, 0, 0, "doc"},
      {{"doc", "-n"}, PclArgsResult::kInvalidArgument, false, false, 0, 0, ""},
      {{"-n", "-p2"}, PclArgsResult::kUsage, true, false, 2, 0, ""},  // no file name after the options
      {{}, PclArgsResult::kUsage, false, false, 0, 0, ""},
      {{"-n", "sp1.fax"}, PclArgsResult::kOk, true, false, 0, 0, "sp1.fax"},  // a file name is no range
  };
  for (const Case& c : cases) {
    // The program name fills argv[0], so the parser sees the case's words from index 1 on, as main
    // would pass them.
    std::vector<const char*> argv = {"pclprint"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The whole command line goes into the trace, so a failing case names itself.
    std::string trace;
    for (const char* a : argv) trace += std::string(a) + " ";
    SCOPED_TRACE(trace);
    PclPrintOptions opt;
    std::string bad;
    ASSERT_EQ(parsePclPrintArgs(static_cast<int>(argv.size()), argv.data(), opt, bad), c.result);
    EXPECT_EQ(opt.noScale, c.noScale);
    EXPECT_EQ(opt.skipCover, c.skipCover);
    EXPECT_EQ(opt.startPage, c.start);
    if (c.result == PclArgsResult::kOk || c.result == PclArgsResult::kEndBeforeStart) {
      EXPECT_EQ(opt.endPage, c.end);
      EXPECT_EQ(opt.file, c.file);
    }
    // In the one invalid-argument case, "doc -n", the word reported is "doc", not the option after
    // it.
    if (c.result == PclArgsResult::kInvalidArgument) {
      EXPECT_EQ(bad, "doc");
    }
  }
}

}  // namespace
