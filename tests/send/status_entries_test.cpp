/*
 * Tests how a sender's status lines are built and written. formatStatusEntry turns status text, an
 * entry type and two times into one "STATUS:" line, and setStatusText and formatStatusText fill
 * the context's bounded text. makeStatusEntry and makeLockEntry append that line to the status
 * descriptor or to the shared lock log. Time-of-day output is checked against date(1) under a TZ
 * set by ScopedTz, so the tests depend on the process environment and on date being installed. The
 * lock-log tests plant files, links and FIFOs at the log's path, and race a forked writer against
 * the sender to see which files are written and that records stay whole.
 */
#include "send/status_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "send/sender_context.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

// Sets TZ for one scope and puts the old value back when the scope ends. tzset is called each time
// so that local-time conversions in this process follow the change at once.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (old_.empty()) unsetenv("TZ");
    else setenv("TZ", old_.c_str(), 1);
    tzset();
  }

 private:
  // The TZ in force before the scope, left empty when none was set. The destructor then unsets TZ
  // instead of restoring it.
  std::string old_;
};

// Oracle: date(1) formats the same instant.
std::string dateT(const char* tz, long t) {
  std::string out;
  // date's +%T prints HH:MM:SS for the instant, given as seconds since the epoch, in the zone
  // passed here. The trailing line feed is dropped below so the result compares with the entry
  // text.
  runCommand(std::string("TZ=") + tz + " date -d @" + std::to_string(t) + " +%T", &out);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Each case gives text, an entry type and seconds after start. Type 2 ends the line with two
// blanks, type 0 adds the elapsed time as DURATION HH:MM:SS, and type 1 adds the local time of day
// after @. For 3725 s: 1 h, 2 min, 5 s gives 01:02:05. 90000 s gives 01:00:00 because 90000 -
// 86400 = 3600. Line feed, carriage return and \x01 in the text each become a blank.
TEST(FormatStatusEntry, Table) {
  ScopedTz tz("UTC");
  const std::time_t start = 1700000000;
  struct Case {
    const char* text;
    int type;
    long after;
    std::string line;
  } cases[] = {
      {"SPEED: 9600", 2, 5, "STATUS: SPEED: 9600  \n"},
      {"FAILED - NO FAX FILE", 0, 83, "STATUS: FAILED - NO FAX FILE DURATION 00:01:23\n"},
      {"SENT 001 of 001 Page(s)", 0, 3725, "STATUS: SENT 001 of 001 Page(s) DURATION 01:02:05\n"},
      {"X", 0, 90000, "STATUS: X DURATION 01:00:00\n"},  // wraps at 24 hours
      {"X", 0, -30, "STATUS: X DURATION 00:00:00\n"},    // the clock stepped back
      {"INITIALIZE", 1, 0, "STATUS: INITIALIZE @ " + dateT("UTC", start) + "\n"},
      {"A\nPROCID: 1\r\x01z", 1, 0, "STATUS: A PROCID: 1  z @ " + dateT("UTC", start) + "\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatStatusEntry(c.text, c.type, start + c.after, start), c.line) << c.text << " " << c.after;
}

// entryTime with kEntryTimeOfDay must follow the process's TZ. The EXPECT_NE makes sure a time
// formatted in UTC would fail.
TEST(FormatStatusEntry, TimeOfDayIsLocal) {
  ScopedTz tz("Asia/Kolkata");  // +05:30, so a wrong zone cannot pass by chance
  const std::time_t t = 1700000123;
  EXPECT_EQ(entryTime(kEntryTimeOfDay, t, 0), dateT("Asia/Kolkata", t));
  EXPECT_NE(entryTime(kEntryTimeOfDay, t, 0), dateT("UTC", t));
}

// The 55 characters end at "@ ". "STATUS: " plus the 24-character claim text, a tab, "PROCID:",
// seven blanks, 12345 and " @ " add up to 55. So the pid is padded to eleven columns: one
// separating blank and six padding blanks.
TEST(FormatStatusEntry, ClaimLineHasElevenWidePid) {
  SenderContext ctx;
  formatStatusText(ctx, kFormatClaimLine, 12345);
  std::string line = formatStatusEntry(ctx.sStatusText, kEntryTimeOfDay, 0, 0);
  EXPECT_EQ(line.substr(0, 55), "STATUS: SENDING OUTGOING FAX(ES)\tPROCID:       12345 @ ");
}

// The text is cut to 2047 characters whatever length is given, so a longer message cannot overrun
// the context's buffer.
TEST(StatusText, IsBounded) {
  SenderContext ctx;
  setStatusText(ctx, std::string(5000, 'a').c_str());
  EXPECT_EQ(std::string(ctx.sStatusText).size(), 2047u);
}

// The status file is written through an O_APPEND descriptor and read through a second one. After a
// single makeStatusEntry the reader must already see a line ending in a line feed, so the entry
// reaches the descriptor at once. The second entry must follow the first byte for byte, and a
// statusFd of -1 must make the call do nothing.
TEST(MakeStatusEntry, VisibleAtOnceAndInOrder) {
  TestDir dir;
  SenderContext ctx;
  ctx.startTime = std::time(nullptr);
  ctx.statusFd = ::open(dir.file("status").c_str(), O_RDWR | O_CREAT | O_APPEND, 0644);
  int reader = ::open(dir.file("status").c_str(), O_RDONLY);
  setStatusText(ctx, "FIRST");
  makeStatusEntry(ctx, kEntryTimeOfDay);
  char buf[256] = {};
  ssize_t n = ::read(reader, buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(n)).back(), '\n');  // the whole line, unbuffered
  setStatusText(ctx, "SECOND");
  makeStatusEntry(ctx, kEntryPlain);
  // substr(n) keeps only what was written after the first read, which must be exactly the second
  // entry.
  EXPECT_EQ(readWholeFile(dir.file("status")).substr(static_cast<std::size_t>(n)), "STATUS: SECOND  \n");
  ::close(reader);
  ::close(ctx.statusFd);
  ctx.statusFd = -1;
  makeStatusEntry(ctx, kEntryPlain);  // no stream: nothing, no crash
}

// With no file at locksPath, makeLockEntry must neither create one nor write. Once the file
// exists, the next call appends after the existing line. The DURATION check fixes only the hours
// and minutes, since the run takes well under a minute.
TEST(MakeLockEntry, NeverCreatesTheSharedLog) {
  TestDir dir;
  SenderContext ctx;
  ctx.locksPath = dir.file("locks");
  ctx.startTime = std::time(nullptr);
  setStatusText(ctx, "SENDING");
  makeLockEntry(ctx, 1);
  EXPECT_NE(::access(ctx.locksPath.c_str(), F_OK), 0);
  // Once the daemon has made it, the next call opens it and appends.
  dir.write("locks", "STATUS: WAITING FOR INCOMING FAX @ 10:00:00\n");
  makeLockEntry(ctx, 0);
  std::string log = readWholeFile(ctx.locksPath);
  EXPECT_EQ(log.find("STATUS: WAITING"), 0u);
  EXPECT_NE(log.find("\nSTATUS: SENDING DURATION 00:00:"), std::string::npos);
  ::close(ctx.locksFd);
}

// locksPath is a symbolic link to an empty file, and the target must still be empty after the
// claim.
TEST(MakeLockEntry, RefusesSymlink) {
  TestDir dir;
  SenderContext ctx;
  dir.write("target", "");
  ::symlink(dir.file("target").c_str(), dir.file("locks").c_str());
  ctx.locksPath = dir.file("locks");
  setStatusText(ctx, "SENDING");
  makeLockEntry(ctx, 1);
  EXPECT_EQ(readWholeFile(dir.file("target")), "");
}

TEST(MakeLockEntry, OnlyRootsOwnRegularFile) {
  // A FIFO must not hang the claim; a user's file is not the daemon's log,
  // whoever holds the line; a second name of another root file would have
  // root append its claim to that file.
  struct Case {
    const char* name;
    // Builds whatever stands at "locks" in the case's own directory before the claim is made.
    std::function<void(const TestDir&)> plant;
    bool written;
  } cases[] = {
      {"root's file", [](const TestDir& d) { d.write("locks", ""); }, true},
      {"a user's file", [](const TestDir& d) { ::chown(d.write("locks", "").c_str(), 4242, 4242); }, false},
      {"FIFO", [](const TestDir& d) { ::mkfifo(d.file("locks").c_str(), 0666); }, false},
      {"second link", [](const TestDir& d) { ::link(d.write("other", "root's\n").c_str(), d.file("locks").c_str()); },
       false},
  };
  for (const auto& c : cases) {
    TestDir dir;
    SenderContext ctx;
    ctx.locksPath = dir.file("locks");
    c.plant(dir);
    setStatusText(ctx, "SENDING");
    makeLockEntry(ctx, 1);
    // A locksFd of zero or more shows that the log was opened for the claim. Only the plain file
    // made by the test process itself is expected to be opened.
    EXPECT_EQ(ctx.locksFd >= 0, c.written) << c.name;
    if (ctx.locksFd >= 0) ::close(ctx.locksFd);
  }
}

// A forked child appends 1000 fixed records through its own O_APPEND descriptor while the parent
// makes 1000 lock entries. Afterwards every line must be exactly one of the two records. Ours is
// matched by its 55-character prefix and a length of 63: the prefix plus eight characters for
// HH:MM:SS.
TEST(MakeLockEntry, RecordsDoNotInterleaveWithAnotherWriter) {
  TestDir dir;
  dir.write("locks", "");
  SenderContext ctx;
  ctx.locksPath = dir.file("locks");
  pid_t child = ::fork();
  // The child ends with _exit so that it runs no destructors or exit handlers inherited from the
  // test process.
  if (child == 0) {
    int fd = ::open(dir.file("locks").c_str(), O_WRONLY | O_APPEND);
    std::string rec = "STATUS: RECEIVING INCOMING FAX @ 10:00:00 daemon-record-padding-padding\n";
    for (int i = 0; i < 1000; ++i)
      if (::write(fd, rec.data(), rec.size()) < 0) ::_exit(1);
    ::_exit(0);
  }
  setStatusText(ctx, "SENDING OUTGOING FAX(ES)\tPROCID:       12345");
  for (int i = 0; i < 1000; ++i) makeLockEntry(ctx, 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::istringstream in(readWholeFile(dir.file("locks")));
  std::string line;
  int ours = 0, theirs = 0;
  while (std::getline(in, line)) {
    // rfind with position 0 tests only whether the line begins with the prefix.
    if (line.rfind("STATUS: SENDING OUTGOING FAX(ES)\tPROCID:       12345 @ ", 0) == 0 && line.size() == 63) ++ours;
    else if (line == "STATUS: RECEIVING INCOMING FAX @ 10:00:00 daemon-record-padding-padding") ++theirs;
    else ADD_FAILURE() << "broken record: " << line;
  }
  EXPECT_EQ(ours, 1000);
  EXPECT_EQ(theirs, 1000);
  ::close(ctx.locksFd);
}

}  // namespace
