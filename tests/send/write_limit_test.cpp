#include "send/write_limit.h"

#include <gtest/gtest.h>

namespace {

TEST(WriteLimit, WhatTheRunMayWrite) {
  EXPECT_EQ(bytesTheRunMayWrite(0, 0), kWriteHeadroom);
  EXPECT_EQ(bytesTheRunMayWrite(5000, 300), 5000 + kWriteHeadroom);  // the shared log is the larger
  EXPECT_EQ(bytesTheRunMayWrite(300, 5000), 5000 + kWriteHeadroom);
}

TEST(WriteLimit, LimitsThatCutTheRun) {
  const std::uint64_t may = bytesTheRunMayWrite(4096, 0);
  struct Case {
    rlim_t limit;
    bool cuts;
  } cases[] = {
      {RLIM_INFINITY, false},
      {0, true},
      {9, true},             // a device lock cut to a mixed pid
      {4096 + 100, true},    // just past the shared log: the claim cut short
      {may - 1, true},
      {may, false},
      {may + 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(limitCutsTheRun(c.limit, may), c.cuts) << c.limit;
}

}  // namespace
