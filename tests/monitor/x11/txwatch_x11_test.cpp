// The real txwatch under Xvfb, looked at and driven from this process
// through its own X connection, xdotool and ImageMagick's import.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"
#include "tests/support/x11/child_process.h"
#include "tests/support/x11/x11_client.h"

namespace {

const char kTitle[] = "Vostrel Fax Transmission Monitor";
const char kWaiting[] = "Waiting for transmission status info.......";
// The pane's cell font and the QUIT button's colour.
const char kCellFont[] = "6x10";
constexpr uint32_t kQuitColour = 0xFA783C;  // RGB(250, 120, 60)

// One txwatch process, its error stream in `errPath`.
class Txwatch : public ChildProcess {
 public:
  Txwatch(const std::vector<std::string>& args, const std::string& errPath)
      : ChildProcess(VL_TXWATCH, args, "/dev/null", errPath) {}
};

class TxwatchX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.connected()) << "no X display";
    status_ = dir_.write("job", "PROCID: 4242\nSTATUS: Dialing 5551234 @ 10:00:01\nSTATUS: Connected @ 10:00:09\n");
    appendFd_ = ::open(status_.c_str(), O_WRONLY | O_APPEND);
  }
  void TearDown() override { ::close(appendFd_); }

  Window start() {
    tx_ = std::make_unique<Txwatch>(std::vector<std::string>{status_}, dir_.file("err"));
    Window w = x_.waitForWindow(kTitle, 30000);
    EXPECT_NE(w, 0u) << "no window titled " << kTitle;
    return w;
  }
  void append(const std::string& text) {
    ASSERT_EQ(::write(appendFd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Finds the waiting message to learn where row 5 of the pane lies.
  bool locateRows(Window w) {
    RgbImage waiting = x_.renderText(kCellFont, kWaiting, &cellHeight_);
    for (int i = 0; i < 300; ++i) {
      if (X11Client::findImage(x_.capture(w), waiting, &originX_, &row5Y_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The box of the QUIT button's colour, once it is painted (bounded wait).
  ColourBox quitBox(Window w) {
    ColourBox box;
    for (int i = 0; i < 300 && !box.found; ++i) {
      if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      box = X11Client::findColour(x_.capture(w), kQuitColour);
    }
    return box;
  }
  int rowY(int row) const { return row5Y_ + (row - 5) * cellHeight_; }
  // Waits (bounded) until every expected row shows its text.
  bool rowsShow(Window w, const std::vector<std::pair<int, std::string>>& rows, int seconds = 30) {
    std::vector<RgbImage> refs;
    for (const auto& r : rows) refs.push_back(x_.renderText(kCellFont, r.second));
    for (int i = 0; i < seconds * 10; ++i) {
      RgbImage shot = x_.capture(w);
      bool all = true;
      for (size_t k = 0; k < rows.size() && all; ++k)
        all = X11Client::matchesAt(shot, refs[k], originX_, rowY(rows[k].first));
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  X11Client x_;
  TestDir dir_;
  std::string status_;
  int appendFd_ = -1;
  std::unique_ptr<Txwatch> tx_;
  int cellHeight_ = 0;
  int originX_ = 0;
  int row5Y_ = 0;
};

}  // namespace

TEST_F(TxwatchX11, WindowTitleClassHintsAndGeometry) {
  Window w = start();
  ASSERT_NE(w, 0u);
  EXPECT_EQ(x_.stringListProperty(w, "WM_NAME"), std::vector<std::string>{kTitle});
  EXPECT_EQ(x_.stringListProperty(w, "WM_CLASS"), (std::vector<std::string>{"txwatch", "zApp"}));
  std::vector<long> hints = x_.cardinalProperty(w, "_MOTIF_WM_HINTS");
  ASSERT_GE(hints.size(), 3u);
  EXPECT_EQ(hints[0] & 3, 3);            // functions and decorations given
  EXPECT_EQ(hints[1], 2 | 4 | 8 | 32);   // resize, move, minimise, close: no maximise
  EXPECT_EQ(hints[2], 2 | 4 | 8 | 16 | 32);  // border, resize handles, title, menu, minimise
  WinGeometry g = x_.geometry(w);
  EXPECT_EQ(g.width, 640);
  EXPECT_EQ(g.height, 341);
  EXPECT_GE(g.x, 0);
  EXPECT_LT(g.x, 640);
  EXPECT_GE(g.y, 0);
  EXPECT_LT(g.y, 512);

  // QUIT lies over the pane's top-left corner in its own colour.
  ColourBox quit = quitBox(w);
  ASSERT_TRUE(quit.found);
  EXPECT_LT(quit.left, 10);
  EXPECT_LT(quit.top, 10);
  EXPECT_GT(quit.right - quit.left, 20);
  EXPECT_GT(quit.bottom - quit.top, 20);

  std::string png = dir_.file("txwatch.png");
  ASSERT_EQ(runCommand("import -window " + std::to_string(w) + " " + png), 0);
  std::string size;
  runCommand("identify -format '%wx%h' " + png, &size);
  EXPECT_EQ(size, "640x341");
}

TEST_F(TxwatchX11, AppendedStatusLinesAppearInOrder) {
  Window w = start();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(locateRows(w));
  EXPECT_EQ(cellHeight_, 10);
  // Give the first tick time to record the file as it was.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past the first tick, which only records
  append("STATUS: Page 1 @ 10:00:15\n");
  EXPECT_TRUE(rowsShow(w, {{7, "STATUS: Dialing 5551234 @ 10:00:01"},
                           {8, "STATUS: Connected @ 10:00:09"},
                           {9, "STATUS: Page 1 @ 10:00:15"}}));
  // Two lines in the same second, the last words of a job, after the reader
  // reached the end of the file; and no PROCID line anywhere.
  append("STATUS: SENT @ 10:00:30\n");
  append("STATUS: DURATION 00:00:29\n");
  EXPECT_TRUE(rowsShow(w, {{10, "STATUS: SENT @ 10:00:30"}, {11, "STATUS: DURATION 00:00:29"}}));
  int x, y;
  EXPECT_FALSE(X11Client::findImage(x_.capture(w), x_.renderText(kCellFont, "PROCID"), &x, &y));
}

TEST_F(TxwatchX11, ThirtyLinesScrollThePane) {
  Window w = start();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(locateRows(w));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past the first tick, which only records
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "STATUS: line " + std::to_string(i) + "\n";
  append(lines);
  // 2 + 30 lines from row 7 on: the last is on row 23 after its newline
  // scrolled the pane; the first ones have left the top.
  EXPECT_TRUE(rowsShow(w, {{23, "STATUS: line 30"}, {22, "STATUS: line 29"}, {8, "STATUS: line 15"}}));
  int x, y;
  EXPECT_FALSE(X11Client::findImage(x_.capture(w), x_.renderText(kCellFont, kWaiting), &x, &y));
}

// The QUIT button ends above the waiting line, also with a larger dialog
// font (the framework's incFontInDialogBy resource).
TEST_F(TxwatchX11, QuitButtonLeavesTheWaitingLineReadable) {
  for (const char* resources : {"", "zApp*incFontInDialogBy: 8\n"}) {
    setenv("XENVIRONMENT", dir_.write("resources", resources).c_str(), 1);
    Window w = start();
    unsetenv("XENVIRONMENT");
    ASSERT_NE(w, 0u);
    ColourBox quit = quitBox(w);
    ASSERT_TRUE(quit.found) << resources;
    EXPECT_TRUE(locateRows(w)) << "waiting line hidden with '" << resources << "'";
    EXPECT_LT(quit.bottom, row5Y_) << resources;
    x_.sendDeleteWindow(w);
    EXPECT_EQ(tx_->waitExit(10), 0);
  }
}

TEST_F(TxwatchX11, AResizedWindowIsRepaintedWhole) {
  Window w = start();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(locateRows(w));
  // Moved to the corner first: the window opens at a random place in the
  // screen's top-left quarter, and grown past the screen's edge it could not
  // be captured whole.
  ASSERT_EQ(runCommand("xdotool windowmove --sync " + std::to_string(w) + " 0 0"), 0);
  ASSERT_EQ(runCommand("xdotool windowsize " + std::to_string(w) + " 700 400"), 0);
  for (int i = 0; i < 300 && x_.geometry(w).width != 700; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(x_.geometry(w).width, 700);
  EXPECT_EQ(x_.geometry(w).height, 400);
  EXPECT_TRUE(rowsShow(w, {{5, kWaiting}}));
  // The pane follows the window: its right border lies at the window's edge.
  bool followed = false;
  for (int i = 0; i < 300 && !followed; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RgbImage shot = x_.capture(w);
    followed = shot.at(699, 200) == 0x000000u && shot.at(698, 200) == 0xFFFFFFu;
  }
  EXPECT_TRUE(followed);
  EXPECT_TRUE(quitBox(w).found);
}

TEST_F(TxwatchX11, QuitButtonEndsWithStatusZero) {
  Window w = start();
  ASSERT_NE(w, 0u);
  ColourBox quit = quitBox(w);
  ASSERT_TRUE(quit.found);
  WinGeometry g = x_.geometry(w);
  int cx = g.x + (quit.left + quit.right) / 2;
  int cy = g.y + (quit.top + quit.bottom) / 2;
  ASSERT_EQ(runCommand("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1"), 0);
  EXPECT_EQ(tx_->waitExit(10), 0);
}

TEST_F(TxwatchX11, WindowManagerCloseEndsWithStatusZero) {
  Window w = start();
  ASSERT_NE(w, 0u);
  x_.sendDeleteWindow(w);
  EXPECT_EQ(tx_->waitExit(10), 0);
  EXPECT_EQ(readWholeFile(dir_.file("err")), "");
}

TEST_F(TxwatchX11, UnopenableStatusFileExitsOne) {
  struct Case {
    std::vector<std::string> args;
    std::string path;  // as the program names it
  } cases[] = {
      {{"/nonexistent/job"}, "/nonexistent/job"},
      // Toolkit options become part of the joined path.
      {{"-display", DisplayString(x_.display()), status_}, std::string("-display ") + DisplayString(x_.display()) + " " + status_},
      {{}, ""},
  };
  for (const Case& c : cases) {
    std::string err = dir_.file("err");
    Txwatch tx(c.args, err);
    EXPECT_EQ(tx.waitExit(20), 1) << c.path;
    EXPECT_EQ(readWholeFile(err), "ERROR: Can't monitor fax transmission! (" + c.path + ")\nERROR: errno = 2\n");
  }
}

// A FIFO at the status path would block the open (no writer) and every
// read; a directory holds no lines. Neither is followed: the monitor ends
// at once with status 1, as for a missing file, its error number saying
// why.
TEST_F(TxwatchX11, NoRegularFileAtTheStatusPathExitsOne) {
  std::string fifo = dir_.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string path;
    int error;
  } cases[] = {{fifo, EINVAL}, {dir_.path(), EISDIR}};
  for (const Case& c : cases) {
    std::string err = dir_.file("err");
    Txwatch tx({c.path}, err);
    EXPECT_EQ(tx.waitExit(20), 1) << c.path;
    EXPECT_EQ(readWholeFile(err), "ERROR: Can't monitor fax transmission! (" + c.path + ")\nERROR: errno = " +
                                      std::to_string(c.error) + "\n");
  }
}

// Someone put a file at the job's status path first; the sender replaces
// it with the job's own. The window shows the job's lines from the start
// of its file, and nothing more of the planted one.
TEST_F(TxwatchX11, APlantedStatusFileReplacedShowsTheJobsLines) {
  Window w = start();
  ASSERT_NE(w, 0u);
  ASSERT_TRUE(locateRows(w));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // past the first tick, which only records
  std::string job = dir_.write("job.new", "PROCID: 4343\nSTATUS: Dialing 5550100 @ 11:00:01\nSTATUS: FAILED STATUS 151\n");
  ASSERT_EQ(std::rename(job.c_str(), status_.c_str()), 0);
  EXPECT_TRUE(rowsShow(w, {{7, "STATUS: Dialing 5550100 @ 11:00:01"}, {8, "STATUS: FAILED STATUS 151"}}));
  append("STATUS: SENT 001 of 001\n");  // to the planted file, which the path no longer names
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  int x, y;
  EXPECT_FALSE(X11Client::findImage(x_.capture(w), x_.renderText(kCellFont, "SENT 001"), &x, &y));
  EXPECT_FALSE(X11Client::findImage(x_.capture(w), x_.renderText(kCellFont, "Connected"), &x, &y));
}

// The status path turned into a FIFO or a directory while the monitor
// runs: it is never opened for reading, the old file is followed on, and
// the window still ends on QUIT and on the window manager's close.
TEST_F(TxwatchX11, AStatusPathTurnedIntoAFifoOrDirectoryKeepsTheWindowAlive) {
  struct Case {
    const char* what;
    bool fifo;
    bool quitButton;
  } cases[] = {{"FIFO, window manager's close", true, false}, {"directory, QUIT", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::close(appendFd_);
    ::unlink(status_.c_str());
    status_ = dir_.write("job", "STATUS: old line\n");
    appendFd_ = ::open(status_.c_str(), O_WRONLY | O_APPEND);
    Window w = start();
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(locateRows(w));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_EQ(::unlink(status_.c_str()), 0);
    ASSERT_EQ(c.fifo ? ::mkfifo(status_.c_str(), 0644) : ::mkdir(status_.c_str(), 0755), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    append("STATUS: appended later\n");
    EXPECT_TRUE(rowsShow(w, {{7, "STATUS: old line"}, {8, "STATUS: appended later"}}));
    if (c.quitButton) {
      ColourBox quit = quitBox(w);
      ASSERT_TRUE(quit.found);
      WinGeometry g = x_.geometry(w);
      ASSERT_EQ(runCommand("xdotool mousemove " + std::to_string(g.x + (quit.left + quit.right) / 2) + " " +
                           std::to_string(g.y + (quit.top + quit.bottom) / 2) + " click 1"),
                0);
    } else {
      x_.sendDeleteWindow(w);
    }
    EXPECT_EQ(tx_->waitExit(10), 0);
    if (c.fifo) ::unlink(status_.c_str());
    else ::rmdir(status_.c_str());
  }
}
