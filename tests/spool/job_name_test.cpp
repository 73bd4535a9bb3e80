/*
 * Checks the job-name rules through table cases. isValidJobName decides what name a queued job may
 * carry, and isSpoolJobName keeps the spool directory's own files from counting as jobs.
 * isNewJobName applies the narrower rule a new job must meet, and displayName flattens a name into
 * one field of a queue line.
 */
#include "spool/job_name.h"

#include <gtest/gtest.h>

namespace {

// The length bound falls between 255 and 256 bytes. "." and ".." are refused, while "..." passes.
// Any slash, space, tab, line feed, carriage return, escape or 0x7f byte makes the name invalid.
TEST(JobName, WhatAJobMayBeCalled) {
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"a17", true},
      {"fax.0001-x_y", true},
      {std::string(255, 'j'), true},
      {std::string(256, 'j'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"...", true},
      {"a/b", false},
      {"../x", false},
      {"a b", false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\rb", false},
      {"a\x1b" "b", false},
      {"a\x7f", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidJobName(c.name), c.valid) << c.name;
}

TEST(JobName, TheSpoolDirectorysOwnFilesAreNoJobs) {
  for (const char* name : {"queue", "nqueue", "lock"}) {
    EXPECT_TRUE(isValidJobName(name));
    // These names are valid as names but are never jobs. Only exact matches are kept out, as
    // queue2 shows.
    EXPECT_FALSE(isSpoolJobName(name)) << name;
  }
  EXPECT_TRUE(isSpoolJobName("queue2"));
}

// A new job is queued only under a name the sender takes whole as its job;
// a job queued under a wider rule before is still found by name.
TEST(JobName, NewJobsTakeTheSendersRule) {
  struct Case {
    const char* name;
    bool queuedBefore, newJob;
  } cases[] = {
      {"a17", true, true},
      {"lastlog.x", true, false},
      {"a,b", true, false},
      {"a\"b", true, false},
      {"a:..", true, false},
      {"queue", true, false},
      {"a b", false, false},
  };
  for (const auto& c : cases) {
    // A name can pass the wider rule and fail the new one. A job already queued under it stays
    // reachable, but no new job takes that name.
    EXPECT_EQ(isValidJobName(c.name), c.queuedBefore) << c.name;
    EXPECT_EQ(isNewJobName(c.name), c.newJob) << c.name;
  }
}

TEST(JobName, DisplayNamesCannotSplitALine) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "Undefined"},
      {"Alice Smith", "Alice Smith"},
      {"x\n1\t1\t0\t5\t0\t0\tA", "x 1 1 0 5 0 0 A"},
      {"cr\rlf\n", "cr lf "},
      {"esc\x1b[2J\x7f", "esc [2J "},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},  // bytes above 127 stay
  };
  // An empty name becomes Undefined. Each tab, line feed, carriage return, escape or delete byte
  // becomes one space. Bytes above 127 pass unchanged.
  for (const auto& c : cases) EXPECT_EQ(displayName(c.in), c.out);
}

}  // namespace
