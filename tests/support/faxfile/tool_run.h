#pragma once

// Runs one of the fax file tools from the build through the shell and
// keeps its exit status, standard output and error stream.

#include <string>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

/// Runs `cmdline` (already quoted) with its output caught in files of `dir`;
/// `prefix` goes in front (for example a ulimit).
inline ToolResult runTool(const TestDir& dir, const std::string& cmdline, const std::string& prefix = "") {
  std::string out = dir.file(".stdout"), err = dir.file(".stderr");
  ToolResult r;
  r.status = runCommand(prefix + cmdline + " >" + shellQuote(out) + " 2>" + shellQuote(err));
  r.out = readWholeFile(out);
  r.err = readWholeFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}
