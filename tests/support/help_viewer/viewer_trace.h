#pragma once

// Running lumid from a test or benchmark: the X resources it starts with
// (the framework's debug trace on), and the page view's scroll state as
// that trace tells it.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_dir.h"

/// Viewers started from now on read `resources` (X resource lines) besides
/// the debug trace's, and LeakSanitizer leaves the X libraries alone.
inline void UseViewerResources(TestDir& dir, const std::string& resources = "") {
  setenv("XENVIRONMENT", dir.write("resources", "Lumid*debugOn: true\n" + resources).c_str(), 1);
  setenv("LSAN_OPTIONS",
         ("suppressions=" + std::string(VL_TEST_SUPPORT_DIR) + "/x11/lsan_x_libraries.supp:print_suppressions=0")
             .c_str(),
         1);
}

/// The page view's scroll state as the debug trace tells it: "lumid: top
/// T of M" after every scroll, and after every new layout "lumid: layout
/// W x H, top T of M".
struct TopLine {
  int top = -1;
  int max = -1;
};
struct LayoutLine {
  int width = 0, height = 0, top = -1, max = -1;
};

inline std::vector<TopLine> TopLines(const std::string& trace) {
  std::vector<TopLine> out;
  std::istringstream in(trace);
  for (std::string l; std::getline(in, l);) {
    TopLine t;
    if (std::sscanf(l.c_str(), "lumid: top %d of %d", &t.top, &t.max) == 2) out.push_back(t);
  }
  return out;
}

inline std::vector<LayoutLine> LayoutLines(const std::string& trace) {
  std::vector<LayoutLine> out;
  std::istringstream in(trace);
  for (std::string l; std::getline(in, l);) {
    LayoutLine t;
    if (std::sscanf(l.c_str(), "lumid: layout %d x %d, top %d of %d", &t.width, &t.height, &t.top, &t.max) == 4)
      out.push_back(t);
  }
  return out;
}
