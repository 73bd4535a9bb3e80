/*
 * Tests the sender's debug log. writeDebugLogf filters by level, and writes made before the log is
 * opened are dropped. openDebugLog creates the file at logPath empty and with mode 0644. An
 * existing name is replaced only when it is the caller's own file, or an earlier log of the
 * caller's job; links, FIFOs and other users' files are refused.
 */
#include "send/debug_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "send/sender_context.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// A message at level m is written only when m is at most iDebugLevel, so {1,2} and {12,13} stay
// silent while {13,13} writes. A debug level of 0 or -1 writes nothing at level 1.
TEST(DebugLog, LevelFilter) {
  struct Case {
    int debugLevel, messageLevel;
    bool written;
  } cases[] = {{1, 1, true}, {1, 2, false}, {12, 13, false}, {13, 13, true}, {15, 15, true}, {0, 1, false},
               {-1, 1, false}};
  for (const auto& c : cases) {
    TestDir dir;
    SenderContext ctx;
    ctx.iDebugLevel = c.debugLevel;
    ctx.logPath = dir.file("log");
    ASSERT_TRUE(openDebugLog(ctx));
    writeDebugLogf(ctx, c.messageLevel, "\nX: %d", 42);
    closeDebugLog(ctx);
    EXPECT_EQ(readWholeFile(dir.file("log")), c.written ? "\nX: 42" : "") << c.debugLevel << "/" << c.messageLevel;
  }
}

TEST(DebugLog, TraceLongMessagesAndClosedLog) {
  TestDir dir;
  SenderContext ctx;
  ctx.iDebugLevel = 1;
  writeDebugLog(ctx, "dropped", 1);  // not open yet: dropped without a trace
  ctx.logPath = dir.file("log");
  ASSERT_TRUE(openDebugLog(ctx));
  // traceEntry appends "BEGIN" to the given text, and the 5000-character message that follows must
  // arrive whole, not cut to a buffer size.
  traceEntry(ctx, "\ngetPortInput: ");
  std::string big(5000, 'b');
  writeDebugLogf(ctx, 1, "%s", big.c_str());
  writeDebugLog(ctx, "\nplain", 1);
  closeDebugLog(ctx);
  EXPECT_EQ(readWholeFile(dir.file("log")), "\ngetPortInput: BEGIN" + big + "\nplain");
}

// The old file had content and mode 0666; opening the log leaves it empty with mode 0644.
TEST(DebugLog, CreatedEmptyWithMode0644) {
  TestDir dir;
  dir.write("log", "old run");
  ::chmod(dir.file("log").c_str(), 0666);
  SenderContext ctx;
  ctx.iDebugLevel = 1;
  ctx.logPath = dir.file("log");
  ASSERT_TRUE(openDebugLog(ctx));
  closeDebugLog(ctx);
  struct stat st;
  ASSERT_EQ(::stat(dir.file("log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(st.st_size, 0);
}

// The caller in every case is 65534. A file that opens successfully must be owned by uid 0, have a
// single link and be empty, so a hard-linked name is replaced by a new file rather than written
// through. The "earlier" log is refused while the job is not the caller's; it is accepted later in
// the table when the job is the caller's.
TEST(DebugLog, OnlyAnEarlierLogOrTheCallersFileIsReplaced) {
  TestDir dir;
  dir.write("victim", "keep");
  ::symlink(dir.file("victim").c_str(), dir.file("sym").c_str());
  ::link(dir.file("victim").c_str(), dir.file("hard").c_str());
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  dir.write("callers", "planted by the caller");
  ::chown(dir.file("callers").c_str(), 65534, 65534);
  dir.write("others", "another user's");
  ::chown(dir.file("others").c_str(), 4242, 4242);
  dir.write("earlier", "root's log of a job");
  struct Case {
    const char* name;
    bool ownJob;  // the job's data file is the caller's
    bool made;
  } cases[] = {
      {"sym", true, false}, {"fifo", true, false}, {"others", true, false},
      {"earlier", false, false},  // root's log of a job that is not the caller's
      {"hard", true, true},       // only the name goes; the file it shares stays as it was
      {"callers", false, true},   // the caller's plant is replaced by root's own file
      {"earlier", true, true},    // the log an earlier run of the caller's job left
  };
  for (const auto& c : cases) {
    SenderContext ctx;
    ctx.iDebugLevel = 1;
    ctx.invoker = InvokerIds{65534, 65534, {}};
    ctx.logPath = dir.file(c.name);
    EXPECT_EQ(openDebugLog(ctx, c.ownJob), c.made) << c.name;
    if (!c.made) continue;
    struct stat st;
    ASSERT_EQ(::fstat(ctx.fileErrorLog, &st), 0);
    EXPECT_TRUE(st.st_uid == 0u && st.st_nlink == 1 && st.st_size == 0) << c.name;
    closeDebugLog(ctx);
  }
  // Neither the file behind the symlink and the hard link nor the other user's file was written.
  EXPECT_EQ(readWholeFile(dir.file("victim")), "keep");
  EXPECT_EQ(readWholeFile(dir.file("others")), "another user's");
  SenderContext noPath;
  // With no logPath set, nothing can be opened.
  EXPECT_FALSE(openDebugLog(noPath));
}

}  // namespace
