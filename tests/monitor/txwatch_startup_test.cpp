#include <gtest/gtest.h>

#include <string>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

// Without an X display nothing can be shown: the program says so and ends
// with status 1 before it looks at its file.
TEST(TxwatchStartup, WithoutADisplayExitsOne) {
  TestDir dir;
  std::string status = dir.write("job", "STATUS: x\n");
  std::string err = dir.file("err");
  int rc = runCommand("env -u DISPLAY " VL_TXWATCH " " + status + " 2>" + err);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(readWholeFile(err), "Error: Can't open display: \n");
}
