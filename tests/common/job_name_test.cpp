/*
 * Tabulates which job names jobNameFault accepts and which fault it reports for the rest. It
 * checks that isJobName agrees with it, and covers the separate isPlainName rule.
 */
#include "common/job_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JobNameRule, WhatANewJobMayBeCalled) {
  struct Case {
    std::string name;
    JobNameFault fault;
  } cases[] = {
      {"a17", JobNameFault::kNone},
      {"fax.0001-x_y", JobNameFault::kNone},
      {"...", JobNameFault::kNone},
      {"a:b", JobNameFault::kNone},  // two data files, as the sender reads it
      {"lastlog", JobNameFault::kNone},
      {"xlastlog.ok", JobNameFault::kNone},
      {std::string(255, 'j'), JobNameFault::kNone},
      {std::string(256, 'j'), JobNameFault::kNotPlain},
      {"", JobNameFault::kNotPlain},
      {".", JobNameFault::kNotPlain},
      {"..", JobNameFault::kNotPlain},
      {"a/b", JobNameFault::kNotPlain},
      {"a b", JobNameFault::kNotPlain},
      {"a,b", JobNameFault::kNotPlain},  // the sender's -x would take "a"
      {"a\"b", JobNameFault::kNotPlain},
      {"a\tb", JobNameFault::kNotPlain},
      {"a\rb", JobNameFault::kNotPlain},
      {"a\nb", JobNameFault::kNotPlain},
      {"a\x7f", JobNameFault::kNotPlain},
      {"lastlog.x", JobNameFault::kSendersOwnLog},
      {"lastlog.ok", JobNameFault::kSendersOwnLog},
      {"a:..", JobNameFault::kBadDataName},
      {".:a", JobNameFault::kBadDataName},
      {"a::..:b", JobNameFault::kBadDataName},
  };
  // By this table, a plain name has 1 to 255 characters and is neither . nor .. It contains no
  // slash, blank, comma, quote or control character. Names starting with lastlog. are refused, and
  // a colon-separated part equal to . or .. is a bad data name.
  for (const auto& c : cases) {
    EXPECT_EQ(jobNameFault(c.name), c.fault) << c.name;
    EXPECT_EQ(isJobName(c.name), c.fault == JobNameFault::kNone) << c.name;
  }
}

// isPlainName differs from the job rule: a blank is accepted, while empty, .., a slash and an
// escape character are not.
TEST(JobNameRule, PlainNames) {
  EXPECT_TRUE(isPlainName("a b"));
  EXPECT_TRUE(isPlainName("device.fax"));
  EXPECT_FALSE(isPlainName(""));
  EXPECT_FALSE(isPlainName(".."));
  EXPECT_FALSE(isPlainName("../x"));
  EXPECT_FALSE(isPlainName("a\x1b"));
}

}  // namespace
