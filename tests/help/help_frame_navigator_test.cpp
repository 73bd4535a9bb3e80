/*
 * Tests that HelpNavigator keeps a history of topic ids, shows topics through a NavigatorView and
 * enables Back to match, and that help frame and button bar sizes follow the screen size. Each
 * navigator test writes a small help file with VlhWriter, attaches a HelpFile to a navigator built
 * on a RecordingView, and drives it with navigator calls. The checks then compare the file's
 * current topic, the navigator's topic and history, and what the view recorded. A history entry of
 * -1 is the one Attach leaves, and it shows topic 2.
 */
#include "help/help_frame_navigator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/button_bar_layout.h"
#include "help/help_frame_geometry.h"
#include "tests/support/help/vlh_writer.h"
#include "tests/support/test_dir.h"

namespace {

// Records what the navigator shows.
class RecordingView : public NavigatorView {
 public:
  std::vector<int32_t> shown;  // topic ids; 0 for an empty page
  std::vector<std::string> messages;
  // Starts true so the cases can see that Attach, and Back at depth 1, turn Back off.
  bool back = true;
  void ShowTopic(HelpTopic* t) override { shown.push_back(t ? t->TopicId() : 0); }
  void SetBackEnabled(bool on) override { back = on; }
  void ShowMessage(const char* text, const char* title) override {
    messages.push_back(std::string(title) + ": " + text);
  }
};

// Topics 2, 5 and 7 at directory indexes 2, 5 and 7; lists in between.
std::string GuideFile(const TestDir& dir) {
  // The lists placed between the topics are what GoNext and GoPrevious must step over: "prev from
  // 5" lands on 2, and "next wraps" goes from 7 to 2.
  VlhWriter w;
  w.addKeywords(100, {{"fax", 5}})
      .addNames(101, {{"intro.htm", 5}})
      .addTopic(2, "Contents", {{"Contents page", {}, {}}})
      .addKeywords(102, {})
      .addNames(103, {})
      .addTopic(5, "Five", {{"Page five", {}, {}}})
      .addKeywords(104, {})
      .addTopic(7, "Seven", {{"Page seven", {}, {}}});
  return dir.write("guide.vlh", w.build());
}

enum Op { kGo, kBack, kContents, kNext, kPrev };
struct Step {
  Op op;
  // Read only by kGo; the other steps pass 0.
  int32_t id;
};

struct NavCase {
  const char* name;
  std::vector<Step> steps;
  int32_t current;                // the file's current topic at the end
  // Oldest entry first, as History().Entries() returns it.
  std::vector<int32_t> history;
  bool back;
  // Only "missing topic" expects one: "Page Not Found".
  size_t messages;
  // Set by GoToTopic and ShowContents only; stays 1 when no step returns a result, because the
  // loop starts result at 1.
  int32_t lastResult;              // of the last step that returns one
};

TEST(HelpNavigatorTest, HistoryAndDisplay) {
  TestDir dir;
  const std::string path = GuideFile(dir);
  // Example, "contents pushes nothing": going to 5 and then 7 gives {-1, 5, 7}; ShowContents shows
  // 2 without pushing; Back pops 7 and shows 5. That leaves depth 2, so Back stays enabled.
  const NavCase cases[] = {
      {"attach", {}, 2, {-1}, false, 0, 1},
      {"go and back", {{kGo, 5}, {kBack, 0}}, 2, {-1}, false, 0, 1},
      {"contents pushes nothing", {{kGo, 5}, {kGo, 7}, {kContents, 0}, {kBack, 0}}, 5, {-1, 5}, true, 0, 1},
      {"same page twice", {{kGo, 5}, {kGo, 5}}, 5, {-1, 5, 5}, true, 0, 1},
      {"missing topic", {{kGo, 5}, {kGo, 99}}, 5, {-1, 5}, true, 1, 0},
      {"contents while shown", {{kGo, -1}}, 2, {-1, -1}, true, 0, 1},
      {"back at depth 1", {{kBack, 0}, {kBack, 0}}, 2, {-1}, false, 0, 1},
      {"next wraps", {{kGo, 7}, {kNext, 0}}, 2, {-1, 7, 2}, true, 0, 1},
      {"prev wraps", {{kPrev, 0}}, 7, {-1, 7}, true, 0, 1},
      {"prev from 5", {{kGo, 5}, {kPrev, 0}}, 2, {-1, 5, 2}, true, 0, 1},
  };
  for (const NavCase& c : cases) {
    // A fresh file and navigator for each case, so no history carries from one case into the next.
    HelpFile file(path);
    ASSERT_TRUE(file.IsGood());
    RecordingView view;
    HelpNavigator nav(view);
    nav.Attach(&file);
    int32_t result = 1;
    for (const Step& s : c.steps) {
      switch (s.op) {
        case kGo: result = nav.GoToTopic(s.id); break;
        case kBack: nav.GoBack(); break;
        case kContents: result = nav.ShowContents(); break;
        case kNext: nav.GoNext(); break;
        case kPrev: nav.GoPrevious(); break;
      }
    }
    // The file, the navigator and the view must all agree on the final topic.
    EXPECT_EQ(file.CurrentTopicId(), c.current) << c.name;
    ASSERT_TRUE(nav.Topic()) << c.name;
    EXPECT_EQ(nav.Topic()->TopicId(), c.current) << c.name;
    EXPECT_EQ(view.shown.back(), c.current) << c.name;
    EXPECT_EQ(nav.History().Entries(), c.history) << c.name;
    EXPECT_EQ(nav.BackEnabled(), c.back) << c.name;
    EXPECT_EQ(view.back, c.back) << c.name;
    EXPECT_EQ(view.messages.size(), c.messages) << c.name;
    if (c.messages) {
      EXPECT_EQ(view.messages[0], "Message: Page Not Found");
    }
    EXPECT_EQ(result, c.lastResult) << c.name;
  }
}

// Topic 2 is already shown after ShowContents, so DisplayTopic(2) still returns 1 but adds no
// second ShowTopic.
TEST(HelpNavigatorTest, ShowingTheShownTopicRedrawsNothing) {
  TestDir dir;
  HelpFile file(GuideFile(dir));
  RecordingView view;
  HelpNavigator nav(view);
  nav.Attach(&file);
  EXPECT_EQ(nav.ShowContents(), 1);
  EXPECT_EQ(nav.DisplayTopic(2), 1);
  EXPECT_EQ(view.shown, std::vector<int32_t>{2});
}

// Attaching another file drops the old history, leaving only -1, and shows topic 2 with Back off.
TEST(HelpNavigatorTest, NewFileStartsAFreshHistory) {
  TestDir dir;
  HelpFile first(GuideFile(dir));
  HelpFile second(GuideFile(dir));
  RecordingView view;
  HelpNavigator nav(view);
  nav.Attach(&first);
  nav.GoToTopic(5);
  nav.GoToTopic(7);
  nav.Attach(&second);
  EXPECT_EQ(nav.History().Entries(), std::vector<int32_t>{-1});
  EXPECT_FALSE(view.back);
  EXPECT_EQ(nav.Topic()->TopicId(), 2);
}

// A file holding only a keyword list: Attach shows an empty page (0), and every move fails or does
// nothing while depth stays 1.
TEST(HelpNavigatorTest, FileWithoutTopicsShowsAnEmptyPage) {
  TestDir dir;
  VlhWriter w;
  w.addKeywords(100, {{"fax", 5}});
  HelpFile file(dir.write("empty.vlh", w.build()));
  ASSERT_TRUE(file.IsGood());
  RecordingView view;
  HelpNavigator nav(view);
  nav.Attach(&file);
  EXPECT_EQ(view.shown, std::vector<int32_t>{0});
  EXPECT_EQ(nav.Topic(), nullptr);
  EXPECT_EQ(nav.GoToTopic(5), 0);
  EXPECT_EQ(nav.ShowContents(), 0);
  nav.GoNext();
  nav.GoBack();
  EXPECT_EQ(nav.HistoryDepth(), 1);
}

// Before Attach, every call returns 0 and reaches the view not at all.
TEST(HelpNavigatorTest, NothingWithoutAFile) {
  RecordingView view;
  HelpNavigator nav(view);
  EXPECT_EQ(nav.GoToTopic(-1), 0);
  EXPECT_EQ(nav.ShowContents(), 0);
  nav.GoBack();
  nav.GoNext();
  nav.GoPrevious();
  EXPECT_TRUE(view.shown.empty());
  EXPECT_TRUE(view.messages.empty());
}

// The rows at 699/700 and 899/900 pin where the button bar changes size. Frame x is half the
// width, rounded down (699 gives 349), and the height is three quarters of the screen height (500
// gives 375).
TEST(HelpFrameGeometryTest, FrameAndBarsByScreen) {
  struct Case {
    int w, h;
    FrameGeometry frame;
    ButtonBarSizes bar;
  } cases[] = {
      {1024, 768, {512, 48, 461, 576}, {80, 24, 0, 29}},
      {800, 600, {400, 38, 360, 450}, {62, 20, -14, 25}},
      {640, 480, {320, 30, 288, 360}, {52, 18, -12, 23}},
      {699, 500, {349, 32, 315, 375}, {52, 18, -12, 23}},
      {700, 500, {350, 32, 315, 375}, {62, 20, -14, 25}},
      {899, 500, {449, 32, 405, 375}, {62, 20, -14, 25}},
      {900, 500, {450, 32, 405, 375}, {80, 24, 0, 29}},
  };
  for (const Case& c : cases) {
    FrameGeometry f = HelpFrameGeometry(c.w, c.h);
    EXPECT_EQ(f.x, c.frame.x) << c.w;
    EXPECT_EQ(f.y, c.frame.y) << c.w;
    EXPECT_EQ(f.width, c.frame.width) << c.w;
    EXPECT_EQ(f.height, c.frame.height) << c.w;
    ButtonBarSizes b = ButtonBarSizesFor(c.w);
    EXPECT_EQ(b.buttonWidth, c.bar.buttonWidth) << c.w;
    EXPECT_EQ(b.buttonHeight, c.bar.buttonHeight) << c.w;
    EXPECT_EQ(b.fontHeight, c.bar.fontHeight) << c.w;
    EXPECT_EQ(b.barHeight, c.bar.barHeight) << c.w;
  }
}

}  // namespace
