/*
 * Exercises a poller that follows a status file by its path and hands each piece beginning with
 * STATUS to a callback, plus the helper that opens such a file. StatusWriter plays the sender: it
 * appends through its own O_APPEND descriptor and stamps an exact modification time, so each
 * change can be told apart. SetUp creates the file. Each test then writes, calls openReader to
 * give the poller a read stream and the path, and calls tick for one poll at a time.
 */
#include "monitor/status_poller.h"

#include <cerrno>
#include <functional>

#include "monitor/status_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_dir.h"

namespace {

// Writes the status file as the sender does (appending through its own
// descriptor) and sets its modification time exactly.
class StatusWriter {
 public:
  // Creating the file here makes the path exist before openReader's fopen in read mode; an
  // existing file is appended to, not truncated.
  explicit StatusWriter(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  }
  ~StatusWriter() { ::close(fd_); }
  void append(const std::string& text, time_t sec, long nsec = 0) {
    ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    // Access and modification time get the same stamp; the nanosecond part lets tests change the
    // time within one second.
    timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::futimens(fd_, times), 0);
  }

 private:
  std::string path_;
  int fd_;
};

class StatusPollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("job1");
    writer_ = std::make_unique<StatusWriter>(path_);
  }
  void TearDown() override {
    if (file_) std::fclose(file_);
  }
  // Call this once the file holds what the first tick should record; TearDown closes the stream,
  // and the fixture must close it itself before calling this again.
  void openReader() {
    file_ = std::fopen(path_.c_str(), "r");
    ASSERT_NE(file_, nullptr);
    poller_ = std::make_unique<StatusPoller>(file_, path_);
  }
  // Runs a single poll and copies each piece passed to the callback into the result, in the order
  // received; an empty result means nothing was shown.
  std::vector<std::string> tick() {
    std::vector<std::string> shown;
    poller_->poll([&](const char* piece) { shown.emplace_back(piece); });
    return shown;
  }

  TestDir dir_;
  std::string path_;
  std::unique_ptr<StatusWriter> writer_;
  FILE* file_ = nullptr;
  std::unique_ptr<StatusPoller> poller_;
};

using Lines = std::vector<std::string>;

}  // namespace

// The first tick shows nothing although lines exist, and an unchanged file shows nothing; the
// change at 1002 shows every STATUS line from the file's start, never the PROCID line.
TEST_F(StatusPollerTest, FirstTickOnlyRecordsThenAChangeShowsEverythingInOrder) {
  writer_->append("PROCID: 4242\nSTATUS: Dialing 555 @ 10:00:01\nSTATUS: Connected @ 10:00:09\n", 1000);
  openReader();
  EXPECT_EQ(tick(), Lines{});
  EXPECT_EQ(tick(), Lines{});
  writer_->append("STATUS: Page 1 @ 10:00:15\n", 1002);
  EXPECT_EQ(tick(), (Lines{"STATUS: Dialing 555 @ 10:00:01\n", "STATUS: Connected @ 10:00:09\n",
                           "STATUS: Page 1 @ 10:00:15\n"}));
  EXPECT_EQ(tick(), Lines{});
}

TEST_F(StatusPollerTest, LinesAppendedAfterTheEndOfFileWasReachedAreRead) {
  writer_->append("STATUS: a\n", 1000);
  openReader();
  tick();
  writer_->append("STATUS: b\n", 1001);
  EXPECT_EQ(tick(), (Lines{"STATUS: a\n", "STATUS: b\n"}));
  // The stream is now at its end; later appends must still come through.
  writer_->append("STATUS: c\n", 1002);
  EXPECT_EQ(tick(), Lines{"STATUS: c\n"});
  writer_->append("STATUS: d\n", 1003);
  EXPECT_EQ(tick(), Lines{"STATUS: d\n"});
}

// A change must be seen from the nanoseconds and from the size alone, not only from whole seconds.
TEST_F(StatusPollerTest, ChangesWithinOneSecondAreSeen) {
  struct Step {
    const char* name;
    std::string text;
    time_t sec;
    long nsec;
  } steps[] = {
      {"a later nanosecond of the same second", "STATUS: SENT @ 10:01:00\n", 2000, 500},
      {"the very same time stamp, only the size grew", "STATUS: FAILED STATUS 0\n", 2000, 500},
  };
  writer_->append("STATUS: start\n", 2000, 100);
  openReader();
  // The first tick only records 2000 s + 100 ns; the tick after the next append shows start and
  // first, which are dropped, so each step checks only its own line.
  tick();
  writer_->append("STATUS: first\n", 2000, 200);
  tick();
  for (const Step& s : steps) {
    writer_->append(s.text, s.sec, s.nsec);
    EXPECT_EQ(tick(), Lines{s.text}) << s.name;
  }
}

// The expected pieces are at most 511 bytes, each judged alone: only a piece whose first six bytes
// are STATUS in capitals is shown, with no colon needed and no leading blank allowed.
TEST_F(StatusPollerTest, OnlyPiecesThatBeginWithStatusAreShown) {
  writer_->append("", 1000);
  openReader();
  tick();
  std::string long600 = "STATUS: " + std::string(592, 'x') + "\n";  // 601 bytes with the newline
  std::string second = "STATUS: second piece";
  // 8 + 503 = 511 bytes before second, so the second piece starts with it; 1100 - 511 - 20 = 569 z
  // bytes, 1101 with the newline, leaving a 79-byte third piece that starts with z.
  std::string long1100 = "PROCID: " + std::string(503, 'y') + second + std::string(1100 - 511 - second.size(), 'z') + "\n";
  writer_->append("PROCID: 77\n" + long600 + long1100 + " STATUS: indented\nSTATUSLINE\nstatus: lower\n", 1001);
  Lines shown = tick();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], long600.substr(0, 511));  // the rest of that line does not begin with STATUS
  EXPECT_EQ(shown[1], long1100.substr(511, 511));
  EXPECT_EQ(shown[2], "STATUSLINE\n");
}

// A line without its newline is held back until the rest arrives, then shown as one piece.
TEST_F(StatusPollerTest, AHalfWrittenLineIsReadWholeLater) {
  writer_->append("STATUS: done\n", 1000);
  openReader();
  tick();
  writer_->append("STATUS: half", 1001);
  EXPECT_EQ(tick(), Lines{"STATUS: done\n"});
  writer_->append(" and the rest @ 10:00\n", 1002);
  EXPECT_EQ(tick(), Lines{"STATUS: half and the rest @ 10:00\n"});
}

// A file put at the job's status path before the job (by someone else)
// and then replaced by the sender's own: the monitor follows the path, so
// it shows the job's lines, from the start of its file, and nothing more
// of the planted one.
TEST_F(StatusPollerTest, AFileReplacedByAnotherIsFollowedFromItsStart) {
  writer_->append("STATUS: planted\n", 1000);
  openReader();
  tick();
  writer_->append("STATUS: SENT 001 of 001\n", 1001);
  EXPECT_EQ(tick(), (Lines{"STATUS: planted\n", "STATUS: SENT 001 of 001\n"}));
  TestDir other;
  std::string job = other.write("job", "PROCID: 99\nSTATUS: Dialing 555 @ 10:00:01\nSTATUS: FAILED STATUS 151\n");
  ASSERT_EQ(std::rename(job.c_str(), path_.c_str()), 0);
  // After the rename the path names a new file, which is read from its start, again without
  // PROCID.
  EXPECT_EQ(tick(), (Lines{"STATUS: Dialing 555 @ 10:00:01\n", "STATUS: FAILED STATUS 151\n"}));
  writer_->append("STATUS: planted again\n", 1002);  // to the old file, no longer named
  EXPECT_EQ(tick(), Lines{});
  StatusWriter jobWriter(path_);
  jobWriter.append("STATUS: DURATION 00:00:29\n", 1003);
  EXPECT_EQ(tick(), Lines{"STATUS: DURATION 00:00:29\n"});
}

// What cannot be followed (no file, a FIFO that would block a read, a
// directory) is never read: the old file is followed on.
TEST_F(StatusPollerTest, ANameThatCannotBeFollowedKeepsTheOldFile) {
  struct Case {
    const char* what;
    std::function<int(const std::string&)> make;  // puts something at the path
  } cases[] = {
      {"removed", [](const std::string& p) { return ::unlink(p.c_str()); }},
      {"a FIFO", [](const std::string& p) { return ::unlink(p.c_str()) || ::mkfifo(p.c_str(), 0644); }},
      {"a directory", [](const std::string& p) { return ::unlink(p.c_str()) || ::mkdir(p.c_str(), 0755); }},
  };
  // Each append gets a later second than the one before, across all cases, so every write is a
  // change.
  time_t t = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::rmdir(path_.c_str());
    ::unlink(path_.c_str());
    writer_ = std::make_unique<StatusWriter>(path_);
    writer_->append("STATUS: old\n", ++t);
    if (file_) std::fclose(file_);
    openReader();
    tick();
    // The || runs mkfifo or mkdir only when unlink returned 0.
    ASSERT_EQ(c.make(path_), 0);
    // Nothing shows while the path cannot be followed; the next append to the still-open old file
    // shows it from its start, since its first tick only recorded.
    EXPECT_EQ(tick(), Lines{});
    writer_->append("STATUS: still followed\n", ++t);
    EXPECT_EQ(tick(), (Lines{"STATUS: old\n", "STATUS: still followed\n"}));
  }
}

// A stream and a filled stat are expected only for a regular file; otherwise null with errno
// saying why, where a FIFO without a writer and a device give EINVAL instead of blocking.
TEST(StatusFile, OpensOnlyARegularFileAndNeverWaits) {
  TestDir dir;
  std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string what, path;
    int error;  // 0: opened
  } cases[] = {
      {"a regular file", dir.write("job", "STATUS: x\n"), 0},
      {"a missing file", dir.file("none"), ENOENT},
      {"a directory", dir.path(), EISDIR},
      {"a FIFO without a writer", fifo, EINVAL},
      {"a device", "/dev/null", EINVAL},
  };
  for (const Case& c : cases) {
    struct stat st;
    errno = 0;
    FILE* f = openStatusFile(c.path.c_str(), &st);
    EXPECT_EQ(f != nullptr, c.error == 0) << c.what;
    if (f) {
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
      std::fclose(f);
    } else {
      EXPECT_EQ(errno, c.error) << c.what;
    }
  }
}
