// Scrolling a standalone lumid's page with the mouse on its scroll bar,
// and resizing its window, seen from this process: the page of 200 equal
// lines scrolls by records, the contents move by whole records, and a
// resize keeps the reader at the same fraction of the page. The scroll
// position comes from the framework's debug trace; the pixels and the
// window tree are read from the X server.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/help/image_fixtures.h"
#include "tests/support/help/vlh_writer.h"
#include "tests/support/help_viewer/viewer_fixture.h"
#include "tests/support/help_viewer/viewer_panes.h"
#include "tests/support/help_viewer/viewer_trace.h"

namespace {

constexpr int kLines = 200;

// One topic of kLines plain paragraphs: one record each, all as high.
std::string LongPageFile() {
  std::vector<VlhParagraph> lines;
  for (int i = 0; i < kLines; ++i) lines.push_back(VlhParagraph{"Line " + std::to_string(i) + " of the long page", {}, {}});
  VlhWriter w;
  w.addTopic(2, "Long Page", lines);
  return w.build();
}

// 20 lines, a line of 12 images of 32 x 2000, ids 101 to 112 (two more than
// the viewer keeps decoded), 20 lines.
std::string ImageRowPageFile() {
  std::vector<VlhParagraph> paras;
  for (int i = 0; i < 20; ++i) paras.push_back(VlhParagraph{"Line " + std::to_string(i) + " above", {}, {}});
  VlhParagraph row;
  VlhWriter w;
  for (int id = 101; id <= 112; ++id) {
    const uint32_t at = static_cast<uint32_t>(row.text.size());
    row.text += std::to_string(id) + " ";
    row.tags.push_back(TagRecord{at, at + 3, 15, 0});
    w.addImage(static_cast<uint32_t>(id),
               MakeBmp(32, 2000, 8, 0, GreyQuads(256), std::string(32 * 2000, static_cast<char>(id * 2))));
  }
  paras.push_back(row);
  for (int i = 0; i < 20; ++i) paras.push_back(VlhParagraph{"Line " + std::to_string(i) + " below", {}, {}});
  w.addTopic(2, "Long Page", paras);
  return w.build();
}

// 70,000 lines of one image of 512 x 32767 (only its headers): a page far
// taller than 32 bits of pixels, which the viewer cuts short.
std::string TallPageFile() {
  std::vector<VlhParagraph> paras(70000, VlhParagraph{"101", {}, {TagRecord{0, 3, 15, 0}}});
  VlhWriter w;
  w.addTopic(2, "Long Page", paras);
  w.addImage(101, MakeBmp(512, 32767, 1, 0, GreyQuads(2), ""));
  return w.build();
}

// Where a click lands on the scroll bar.
enum Spot { kUpArrow, kDownArrow, kTroughAbove, kTroughBelow };

// The position after a resize, as the viewer documents it: P / M of the
// new last top record, rounded to the nearest record.
int Resized(int p, int m, int newMax) { return m == 0 ? 0 : static_cast<int>(static_cast<double>(p) / m * newMax + 0.5); }

class PageScrollX11 : public ViewerX11 {
 protected:
  void SetUp() override {
    ViewerX11::SetUp();
    file_ = dir_.write("long.vlh", LongPageFile());
    // A held button repeats its step after initialDelay: far beyond any click.
    UseViewerResources(dir_, "Lumid*initialDelay: 60000\nLumid*repeatDelay: 60000\n");
  }

  TopLine lastTop() {
    std::vector<TopLine> t = TopLines(trace());
    return t.empty() ? TopLine{} : t.back();
  }

  // Starts the viewer and waits until its page is laid out for the page
  // area's final size and painted.
  void start() {
    viewer_ = std::make_unique<ChildProcess>(LumidPath(), std::vector<std::string>{file_}, "/dev/null", err_);
    ASSERT_TRUE(HelpServerClient::waitFor([&] { return (window_ = FindTopLevel(client_.display(), "Long Page")) != 0; }))
        << trace();
    ASSERT_TRUE(settled()) << trace();
  }

  // The panes found again, the last layout made for the page area's size,
  // and the page painted after it, unchanged between two looks.
  bool settled() {
    return HelpServerClient::waitFor([&] {
      panes_ = FindViewerPanes(client_.display(), window_);
      if (!panes_.page.window || !panes_.scrollBar.window) return false;
      const std::string t = trace();
      std::vector<LayoutLine> layouts = LayoutLines(t);
      if (layouts.empty() || layouts.back().height != panes_.page.height ||
          layouts.back().width != panes_.page.width)
        return false;
      const size_t painted = t.rfind("lumid: painted");
      if (painted == std::string::npos || painted < t.rfind("lumid: layout")) return false;
      WindowPixels a = capture();
      return !a.empty() && a.pixels == capture().pixels;
    });
  }

  WindowPixels capture() { return CaptureWindow(client_.display(), panes_.page.window); }

  void click(Spot spot, bool ctrl = false) {
    const int w = panes_.scrollBar.width, h = panes_.scrollBar.height;
    int y = 0;
    switch (spot) {
      case kUpArrow: y = w / 2; break;
      case kDownArrow: y = h - 1 - w / 2; break;
      case kTroughAbove: y = w + 3; break;
      case kTroughBelow: y = h - 1 - w - 3; break;
    }
    std::string cmd = "xdotool mousemove --window " + std::to_string(panes_.scrollBar.window) + " " +
                      std::to_string(w / 2) + " " + std::to_string(y) + " ";
    cmd += ctrl ? "keydown ctrl click 1 keyup ctrl" : "click 1";
    ASSERT_EQ(runCommand(cmd), 0) << cmd;
  }

  // Clicks and waits for the scroll it causes; the state after it.
  TopLine clickAndWait(Spot spot, bool ctrl = false) {
    const size_t before = TopLines(trace()).size();
    click(spot, ctrl);
    EXPECT_TRUE(HelpServerClient::waitFor([&] { return TopLines(trace()).size() > before; }))
        << "no scroll after a click at spot " << spot << (ctrl ? " with Ctrl" : "");
    return lastTop();
  }

  // How far the contents moved up (negative: down) between two looks:
  // the shift d for which the rows left on screen are the old ones.
  static int Shift(const WindowPixels& before, const WindowPixels& after, int limit) {
    if (before.empty() || after.empty() || before.height != after.height || before.width != after.width) return 0;
    for (int d = 1; d < limit; ++d)
      for (int sign : {1, -1}) {
        bool same = true;
        for (int y = 0; y + d < before.height && same; ++y)
          same = sign > 0 ? after.RowsEqual(y, before, y + d) : after.RowsEqual(y + d, before, y);
        if (same) return sign * d;
      }
    return 0;
  }

  // The page as painted whole: covered by a window of another colour and
  // uncovered again, so that the viewer repaints all of it.
  WindowPixels repainted() {
    return uncovered(Cover(client_.display(), panes_.page.window, 0, kCoverColour));
  }

  // The page once the window `cover` is gone and the viewer has painted
  // what it hid.
  WindowPixels uncovered(Window cover) {
    const int paints = Count(trace(), "lumid: painted");
    Uncover(client_.display(), cover);
    WindowPixels whole;
    EXPECT_TRUE(HelpServerClient::waitFor([&] {
      if (Count(trace(), "lumid: painted") <= paints) return false;
      whole = capture();
      return !whole.empty() && std::find(whole.pixels.begin(), whole.pixels.end(), kCoverColour) == whole.pixels.end() &&
             whole.pixels == capture().pixels;
    })) << "no repaint";
    return whole;
  }

  // The page once painted after its last scroll.
  WindowPixels paintedAfterScroll() {
    WindowPixels shown;
    EXPECT_TRUE(HelpServerClient::waitFor([&] {
      const std::string t = trace();
      const size_t painted = t.rfind("lumid: painted"), top = t.rfind("lumid: top");
      if (painted == std::string::npos || top == std::string::npos || painted < top) return false;
      shown = capture();
      return !shown.empty() && shown.pixels == capture().pixels;
    })) << "no paint after the scroll";
    return shown;
  }

  static int Count(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  }
  static constexpr uint32_t kCoverColour = 0xFF00FF;

  // Clicks an arrow and measures the shift of the contents it causes.
  int clickArrowAndMeasure(Spot arrow, TopLine* state) {
    WindowPixels before = capture();
    *state = clickAndWait(arrow);
    int d = 0;
    HelpServerClient::waitFor([&] { return (d = Shift(before, capture(), before.height / 2)) != 0; });
    return d;
  }

  static std::string Repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }

  std::string file_;
  std::unique_ptr<ChildProcess> viewer_;
  Window window_ = 0;
  ViewerPanes panes_;
};

TEST_F(PageScrollX11, ArrowsStepOneRecordAndTroughClicksAPage) {
  start();
  // The down arrow: one record on, the contents up by one record's height.
  TopLine s;
  const int pitch = clickArrowAndMeasure(kDownArrow, &s);
  ASSERT_GT(pitch, 0) << trace();
  EXPECT_EQ(s.top, 1);
  // With records all of one height the range ends where the last page
  // begins, and a page holds as many whole records as fit.
  const int perPage = panes_.page.height / pitch;
  EXPECT_EQ(s.max, kLines - perPage) << "pitch " << pitch << ", page " << panes_.page.height;
  const int max = s.max;
  ASSERT_GT(max, 3 * perPage) << "the page must scroll several pages";

  // A page on from the last position, within the range, then back.
  // A page on from the last position, within the range, then back; the
  // last steps with the lower half of the page hidden behind another
  // window, so that part of what is copied up or down is not on screen.
  struct Step {
    Spot spot;
    int expectedTop;
    bool covered;
  } steps[] = {
      {kTroughBelow, 1 + perPage, false},
      {kTroughBelow, 1 + 2 * perPage, false},
      {kTroughAbove, 1 + perPage, false},
      {kUpArrow, perPage, false},
      {kDownArrow, 1 + perPage, false},
      {kDownArrow, 2 + perPage, true},
      {kUpArrow, 1 + perPage, true},
  };
  for (const Step& step : steps) {
    Window cover = 0;
    if (step.covered) cover = Cover(client_.display(), panes_.page.window, panes_.page.height / 2, kCoverColour);
    WindowPixels before = capture();
    TopLine after = clickAndWait(step.spot);
    EXPECT_EQ(after.top, step.expectedTop) << "spot " << step.spot << "\n" << trace();
    EXPECT_EQ(after.max, max);
    if (!step.covered && (step.spot == kUpArrow || step.spot == kDownArrow)) {
      int d = 0;
      HelpServerClient::waitFor([&] { return (d = Shift(before, capture(), before.height / 2)) != 0; });
      EXPECT_EQ(d, step.spot == kDownArrow ? pitch : -pitch) << "spot " << step.spot;
    }
    WindowPixels shown = paintedAfterScroll();
    if (cover) shown = uncovered(cover);
    // What the step left on the screen is what a whole repaint shows.
    EXPECT_TRUE(shown.pixels == repainted().pixels) << "spot " << step.spot << (step.covered ? ", covered" : "");
  }
  // Ctrl on an arrow goes to the end of the range; the arrows stop there.
  EXPECT_EQ(clickAndWait(kDownArrow, true).top, max);
  const size_t lines = TopLines(trace()).size();
  click(kDownArrow);
  EXPECT_EQ(clickAndWait(kUpArrow).top, max - 1);
  EXPECT_EQ(TopLines(trace()).size(), lines + 1) << "the down arrow at the end moved:\n" << trace();
  EXPECT_EQ(clickAndWait(kUpArrow, true).top, 0);

  // The thumb, at the top now, dragged to the bottom of the trough and back.
  const int sx = panes_.scrollBar.width / 2;
  const std::vector<std::pair<int, int>> drags = {{panes_.scrollBar.height - 1, max}, {0, 0}};
  int from = panes_.scrollBar.width + 3;
  for (const auto& [to, expectedTop] : drags) {
    const std::string bar = std::to_string(panes_.scrollBar.window);
    const std::string cmd = "xdotool mousemove --window " + bar + " " + std::to_string(sx) + " " + std::to_string(from) +
                            " mousedown 1 mousemove --window " + bar + " " + std::to_string(sx) + " " +
                            std::to_string((from + to) / 2) + " mousemove --window " + bar + " " + std::to_string(sx) +
                            " " + std::to_string(to) + " mouseup 1";
    ASSERT_EQ(runCommand(cmd), 0) << cmd;
    EXPECT_TRUE(HelpServerClient::waitFor([&] { return lastTop().top == expectedTop; })) << cmd << "\n" << trace();
    EXPECT_TRUE(paintedAfterScroll().pixels == repainted().pixels) << cmd;
    from = to == 0 ? panes_.scrollBar.width + 3 : panes_.scrollBar.height - panes_.scrollBar.width - 3;
  }
  client_.closeLikeWindowManager(window_);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

// Scroll steps sent without any pause, as a quick wheel spin or a held key
// does, end in exactly the picture that a whole repaint gives.
TEST_F(PageScrollX11, BurstsOfStepsEndAsAWholeRepaint) {
  start();
  ASSERT_TRUE(pageFocused(window_)) << trace();
  const std::string page = std::to_string(panes_.page.window);
  struct Burst {
    std::string command;  // xdotool, without a delay between the events
    int expectedTop;
  } bursts[] = {
      {"key --delay 0" + Repeated(" Down", 40), 40},
      {"mousemove --window " + page + " 50 50 click --repeat 30 --delay 0 5", 70},
      {"click --repeat 25 --delay 0 4", 45},
      {"key --delay 0" + Repeated(" Up", 20), 25},
  };
  for (const Burst& b : bursts) {
    ASSERT_EQ(runCommand("xdotool " + b.command), 0) << b.command;
    ASSERT_TRUE(HelpServerClient::waitFor([&] { return lastTop().top == b.expectedTop; }))
        << b.command << "\n" << trace();
    WindowPixels shown = paintedAfterScroll();
    EXPECT_TRUE(shown.pixels == repainted().pixels) << b.command;
  }
  client_.closeLikeWindowManager(window_);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

// Each step down uncovers a strip across all 12 images. The ten on screen
// stay decoded; the two that do not fit beside them stay boxes: no step
// decodes an image again.
TEST_F(PageScrollX11, StepsOverMoreImagesThanAreKeptDecodeNothingAgain) {
  file_ = dir_.write("images.vlh", ImageRowPageFile());
  start();
  auto decodes = [&] {
    int n = 0;
    for (int id = 101; id <= 112; ++id) n += CountLines(trace(), "lumid: image " + std::to_string(id) + " decoded");
    return n;
  };
  const int first = decodes();
  EXPECT_GE(first, 1) << trace();
  for (int step = 1; step <= 8; ++step) {
    const int painted = CountLines(trace(), "lumid: painted");
    EXPECT_EQ(clickAndWait(kDownArrow).top, step);
    ASSERT_TRUE(HelpServerClient::waitFor([&] { return CountLines(trace(), "lumid: painted") > painted; }))
        << trace();
  }
  EXPECT_EQ(decodes(), first) << trace();
  client_.closeLikeWindowManager(window_);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

// The page ends before 2^30 pixels: its 32,769 records of 32768 pixels
// scroll to the end and back.
TEST_F(PageScrollX11, TallPageScrollsToItsEnd) {
  file_ = dir_.write("tall.vlh", TallPageFile());
  start();
  ASSERT_TRUE(pageFocused(window_)) << trace();
  key(window_, "End");
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return lastTop().top == 32768 && lastTop().max == 32768; })) << trace();
  key(window_, "Up");
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return lastTop().top == 32767; })) << trace();
  client_.closeLikeWindowManager(window_);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

TEST_F(PageScrollX11, ResizeKeepsTheFractionOfThePage) {
  start();
  TopLine s;
  const int pitch = clickArrowAndMeasure(kDownArrow, &s);
  ASSERT_GT(pitch, 0) << trace();
  const int frameWidth = client_.geometry(window_)[2];
  // Each row scrolls with its clicks, then resizes the frame.
  struct Row {
    std::vector<Spot> clicks;
    bool ctrl;  // the clicks go to the end of the range
    int width, height;
  } rows[] = {
      {{kTroughBelow, kTroughBelow}, false, frameWidth, 500},
      {{kDownArrow}, false, frameWidth, 860},
      {{kDownArrow}, true, frameWidth + 40, 420},  // to the last record, and wider
      {{kUpArrow, kUpArrow}, false, frameWidth, 700},
      {{kUpArrow}, true, frameWidth, 560},  // at the top
  };
  for (const Row& row : rows) {
    for (Spot spot : row.clicks) clickAndWait(spot, row.ctrl);
    const TopLine before = lastTop();
    const size_t layoutsBefore = LayoutLines(trace()).size();
    const std::string cmd = "xdotool windowsize " + std::to_string(window_) + " " + std::to_string(row.width) + " " +
                            std::to_string(row.height);
    ASSERT_EQ(runCommand(cmd), 0);
    ASSERT_TRUE(HelpServerClient::waitFor([&] { return client_.geometry(window_)[3] == row.height; })) << cmd;
    ASSERT_TRUE(settled()) << cmd << "\n" << trace();
    std::vector<LayoutLine> layouts = LayoutLines(trace());
    ASSERT_GT(layouts.size(), layoutsBefore) << cmd;
    // Every layout since keeps the fraction of the one before it.
    int p = before.top, m = before.max;
    for (size_t i = layoutsBefore; i < layouts.size(); ++i) {
      const LayoutLine& l = layouts[i];
      const int perPage = l.height / pitch;
      EXPECT_EQ(l.max, perPage >= kLines ? 0 : kLines - perPage) << cmd << " layout " << l.width << "x" << l.height;
      EXPECT_EQ(l.top, Resized(p, m, l.max)) << cmd << " from " << p << " of " << m << " to a range of " << l.max;
      p = l.top;
      m = l.max;
    }
    if (before.top == before.max) {
      EXPECT_EQ(p, m) << "the end of the page stays at the end";
    }
    if (before.top == 0) {
      EXPECT_EQ(p, 0) << "the top stays at the top";
    }
    EXPECT_EQ(lastTop().top, p);
  }
  client_.closeLikeWindowManager(window_);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

}  // namespace
