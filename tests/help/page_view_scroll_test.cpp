/*
 * Drives the page view's scroll-state functions against an in-memory list of record heights
 * instead of a laid-out page. Records reproduces the layout's page arithmetic with a 1-pixel gap
 * after each record. Apply mimics the framework by clamping the scroll bar position before the
 * scroller runs. Each case starts from one RelayoutScroll and replays its steps, and after every
 * step the top record, last position and position must agree, with the origin at that record's
 * top.
 */
#include "help/page_view_scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Records of given heights, each followed by a 1-pixel gap, with the
// layout's page arithmetic.
class Records : public ScrollRecords {
 public:
  // top_ holds each record's y, the sum of earlier heights plus one gap pixel each; heights {10,
  // 10} give tops 0 and 11.
  explicit Records(std::vector<int32_t> heights) : h_(std::move(heights)) {
    int32_t y = 0;
    for (int32_t v : h_) {
      top_.push_back(y);
      y += v + 1;
    }
  }
  int32_t RecordCount() const override { return static_cast<int32_t>(h_.size()); }
  // Sums records upward from the last until they pass the view: twenty 10-pixel records in 35
  // pixels overflow at record 16 (44 > 35), so 17 is returned, the max the cases expect.
  int32_t LastTopLine(int32_t height) const override {
    int32_t n = RecordCount(), sum = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
      sum += h_[i] + 1;
      if (sum > height) return i == n - 1 ? i : i + 1;
    }
    return 0;
  }
  // Returns the first record from start that no longer fits, e.g. 10 from 7 in 35 pixels (11, 22,
  // 33, 44), or the record count when the rest all fit.
  int32_t PageDownLine(int32_t start, int32_t height) const override {
    int32_t sum = 0;
    for (int32_t i = start; i < RecordCount(); ++i) {
      sum += h_[i] + 1;
      if (sum > height) return i;
    }
    return RecordCount();
  }
  // Returns the record above the topmost one that still fits ending at start: from 10 in 35 pixels
  // records 10 to 8 fit, so 7; start itself when even it does not fit, and -1 when all records up
  // to 0 fit.
  int32_t PageUpLine(int32_t start, int32_t height) const override {
    int32_t sum = 0, lowest = start + 1;
    for (int32_t i = start; i >= 0; --i) {
      sum += h_[i] + 1;
      if (sum > height) break;
      lowest = i;
    }
    return lowest == start + 1 ? start : lowest - 1;
  }
  // Does no range checks: the scroller must pass indexes inside the records.
  int32_t ScrollToLine(int32_t& top, int32_t line) const override {
    int32_t d = top_[line] - top_[top];
    top = line;
    return d;
  }
  int32_t Top(int32_t i) const { return top_[i]; }

 private:
  std::vector<int32_t> h_;
  std::vector<int32_t> top_;
};

enum Action { kKey, kLine, kPage, kThumb, kResize };
struct Step {
  Action action;
  long value;  // keysym, new position, or view height
};

struct ScrollCase {
  const char* name;
  std::vector<int32_t> heights;
  int32_t view;
  std::vector<Step> steps;
  int32_t position;
  int32_t max;
};

// The framework moves the scroll bar's position, within its range, before
// the scroller runs.
void Apply(PageScrollState& s, const Records& r, const Step& step, int32_t pageHeight) {
  // Computed for every action but used only by the position actions; a thumb dragged to 40 with a
  // max of 17 lands on 17.
  const int32_t moved = std::clamp(static_cast<int32_t>(step.value), s.min, s.max);
  switch (step.action) {
    case kKey: ScrollKey(s, r, static_cast<unsigned long>(step.value)); break;
    case kLine: s.position = moved; ScrollToPosition(s, r); break;
    case kThumb: s.position = moved; ScrollToPosition(s, r); break;
    case kPage: s.position = moved; ScrollPage(s, r); break;
    // Value is the new view height here; only the initial layout in the test loop passes true.
    case kResize: RelayoutScroll(s, r, static_cast<int32_t>(step.value), pageHeight, false); break;
  }
}

TEST(PageViewScrollTest, StepsKeysAndResizes) {
  const std::vector<int32_t> twenty(20, 10);
  const ScrollCase cases[] = {
      {"page fits", {10, 10}, 100, {{kKey, kKeyDown}, {kKey, kKeyEnd}, {kKey, kKeyNext}, {kThumb, 1}}, 0, 0},
      {"three lines down", twenty, 35, {{kKey, kKeyDown}, {kKey, kKeyDown}, {kKey, kKeyDown}}, 3, 17},
      {"end then home", twenty, 35, {{kKey, kKeyEnd}, {kKey, kKeyHome}}, 0, 17},
      {"page up from 10", twenty, 35, {{kThumb, 10}, {kKey, kKeyPrior}}, 7, 17},
      {"page down from 7", twenty, 35,
       {{kKey, kKeyDown}, {kKey, kKeyDown}, {kKey, kKeyDown}, {kKey, kKeyDown}, {kKey, kKeyDown}, {kKey, kKeyDown},
        {kKey, kKeyDown}, {kKey, kKeyNext}},
       10, 17},
      {"page down clamps to the end", twenty, 35, {{kThumb, 16}, {kKey, kKeyNext}}, 17, 17},
      {"tall first record", {50, 10, 10}, 35, {{kKey, kKeyNext}}, 0, 1},
      {"scroll bar page step", twenty, 35, {{kPage, 1}}, 3, 17},
      {"thumb past the end", twenty, 35, {{kThumb, 40}}, 17, 17},
      {"line steps", twenty, 35, {{kLine, 1}, {kLine, 2}, {kLine, 1}}, 1, 17},
      {"up at the top", twenty, 35, {{kKey, kKeyUp}, {kKey, kKeyPrior}}, 0, 17},
      {"other key", twenty, 35, {{kKey, 'a'}}, 0, 17},
      {"resize to a page that fits", twenty, 35, {{kThumb, 6}, {kResize, 400}}, 0, 0},
  };
  for (const ScrollCase& c : cases) {
    Records r(c.heights);
    PageScrollState s;
    s.pageIncrement = 3;
    int32_t pageHeight = 0;
    // The total page height counts one gap per record, so twenty 10-pixel records make 220.
    for (int32_t h : c.heights) pageHeight += h + 1;
    RelayoutScroll(s, r, c.view, pageHeight, true);
    for (const Step& step : c.steps) {
      Apply(s, r, step, pageHeight);
      // After every step the top record is the position, and the contents
      // have moved by exactly the top of that record.
      ASSERT_EQ(s.topRecord, s.position) << c.name;
      ASSERT_EQ(s.lastPosition, s.position) << c.name;
      ASSERT_EQ(s.originY, r.Top(s.topRecord)) << c.name;
    }
    EXPECT_EQ(s.position, c.position) << c.name;
    EXPECT_EQ(s.max, c.max) << c.name;
  }
}

TEST(PageViewScrollTest, ResizedPosition) {
  // Rescales the position by the ratio of the maxima and rounds: 6 with a max of 12 scaled to 9 is
  // 4.5 and becomes 5; a zero old max gives 0 instead of a division.
  EXPECT_EQ(ResizedScrollPosition(6, 12, 9), 5);
  EXPECT_EQ(ResizedScrollPosition(0, 12, 9), 0);
  EXPECT_EQ(ResizedScrollPosition(6, 0, 9), 0);
  EXPECT_EQ(ResizedScrollPosition(12, 12, 9), 9);
  EXPECT_EQ(ResizedScrollPosition(1, 3, 10), 3);
}

TEST(PageViewScrollTest, ResizeMovesToTheSameFraction) {
  // 30 records of 10: in a view of 35 the last top is 27; in 100 it is 21.
  Records r(std::vector<int32_t>(30, 10));
  PageScrollState s;
  RelayoutScroll(s, r, 35, 330, true);
  s.position = 18;
  ScrollToPosition(s, r);
  ASSERT_EQ(s.max, 27);
  // The returned distance here equals the new top record's y, the same value the origin is set to.
  int32_t d = RelayoutScroll(s, r, 100, 330, false);
  EXPECT_EQ(s.max, 21);
  EXPECT_EQ(s.position, 14);  // 18 / 27 * 21 + 0.5 = 14.5
  EXPECT_EQ(s.topRecord, 14);
  EXPECT_EQ(d, r.Top(14));
  EXPECT_EQ(s.originY, r.Top(14));
  // Grown so that the page fits: back to the top.
  RelayoutScroll(s, r, 400, 330, false);
  EXPECT_EQ(s.max, 0);
  EXPECT_EQ(s.position, 0);
  EXPECT_EQ(s.originY, 0);
}

}  // namespace
