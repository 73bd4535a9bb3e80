#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "help/layout_page.h"
#include "tests/support/helppages/test_page.h"

namespace {

struct Page : TestPage {
  Page(const std::vector<TestParagraph>& paragraphs, int32_t width) : TestPage(paragraphs) {
    layout.LayoutPage(display, width);
    display.log.clear();
  }
  std::vector<std::string> Paint(const PageRect& clip) {
    display.log.clear();
    display.clip = clip;
    layout.PaintPage(display);
    return display.log;
  }
};

// The words painted, in order, from "text x,y "word"" lines.
std::vector<std::string> Words(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const std::string& l : log) {
    if (l.rfind("text ", 0) == 0) out.push_back(l.substr(l.find('"') + 1, l.size() - l.find('"') - 2));
  }
  return out;
}

// Checks that `painted` is some record m, then m-1, m-2... then m+1, m+2...
void ExpectMidDownUp(const std::vector<int>& painted) {
  if (painted.empty()) return;
  std::size_t i = 1;
  while (i < painted.size() && painted[i] == painted[i - 1] - 1) ++i;
  if (i < painted.size()) {
    EXPECT_EQ(painted[i], painted[0] + 1);
    for (++i; i < painted.size(); ++i) EXPECT_EQ(painted[i], painted[i - 1] + 1);
  }
}

TEST(PaintPage, PaintsExactlyTheRecordsInTheClipBox) {
  std::vector<TestParagraph> page;
  for (int i = 0; i < 300; ++i) page.push_back({"w" + std::to_string(i), {}, {}});
  Page p(page, 500);  // record i spans y 16i to 16i + 15
  struct Case {
    const char* name;
    PageRect clip;
  };
  const Case cases[] = {
      {"inside one record", {0, 35, 500, 40}},
      {"top on a record's bottom: touching counts", {0, 31, 500, 40}},
      {"bottom on a record's top", {0, 20, 500, 32}},
      {"the gap pixel only", {0, 47, 500, 47}},
      {"a screenful", {0, 1000, 500, 1400}},
      {"the whole page", {0, 0, 500, 4800}},
      {"below every record", {0, 4800, 500, 5000}},
      {"above every record", {0, -50, 500, -1}},
      {"the last record", {0, 4790, 500, 4790}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = Words(p.Paint(c.clip));
    std::vector<int> painted;
    for (const std::string& w : words) painted.push_back(std::stoi(w.substr(1)));
    std::set<int> want;
    for (int i = 0; i < p.layout.lineCount(); ++i) {
      const PageRect& r = p.layout.Line(i).rect;
      if (std::min(r.bottom, c.clip.bottom) >= std::max(r.top, c.clip.top)) want.insert(i);
    }
    EXPECT_EQ(std::set<int>(painted.begin(), painted.end()), want) << c.name;
    EXPECT_EQ(painted.size(), want.size()) << c.name << ": each record once";
    ExpectMidDownUp(painted);
  }
}

TEST(PaintPage, PaintsExactlyTheSegmentsInTheClipBox) {
  // One no-wrap line of 40 runs "sN " alternating plain and bold.
  TestParagraph line{"", {}, {kWordNoWrap}};
  for (int i = 0; i < 40; ++i) {
    int32_t at = static_cast<int32_t>(line.text.size());
    line.text += "s" + std::to_string(i) + " ";
    if (i % 2) line.tags.push_back(Tag(3, at, static_cast<int32_t>(line.text.size())));
  }
  Page p({line}, 100);
  const LayoutLine& l = p.layout.Line(0);
  ASSERT_EQ(l.segmentCount, 40);
  for (int32_t left : {0, 5, 30, 150, 300, 600}) {
    PageRect clip{left, 0, left + 60, 15};
    std::vector<std::string> words = Words(p.Paint(clip));
    std::vector<int> painted;
    for (const std::string& w : words) painted.push_back(std::stoi(w.substr(1)));
    std::set<int> want;
    for (int32_t i = 0; i < l.segmentCount; ++i) {
      const PageRect& r = l.Segment(i).rect;
      if (std::min(r.right, clip.right) >= std::max(r.left, clip.left)) want.insert(i);
    }
    EXPECT_EQ(std::set<int>(painted.begin(), painted.end()), want) << left;
    EXPECT_EQ(painted.size(), want.size()) << left;
    ExpectMidDownUp(painted);
  }
}

TEST(PaintPage, Bullet) {
  // First segment at 5 + 2 units = 19; the bullet box is (5, 0, 19, 15).
  Page p({{"dot", {}, {kWordBulleted, kWordItemStart}}}, 200);
  struct Case {
    PageRect clip;
    bool circle;
  };
  for (const Case& c : {Case{{19, 0, 100, 15}, false}, Case{{18, 0, 100, 15}, true}, Case{{0, 15, 100, 20}, false},
                        Case{{0, 14, 100, 20}, true}}) {
    std::vector<std::string> log = p.Paint(c.clip);
    std::vector<std::string> want;
    if (c.circle) want = {"pushpen 0 0", "circle 8,7 r3", "poppen"};
    want.push_back("text 19,0 \"dot\"");
    EXPECT_EQ(log, want) << c.clip.left << "," << c.clip.top;
  }
}

TEST(PaintPage, ItemNumberInArialRegardlessOfClipAndColour) {
  std::vector<TestParagraph> page(12, TestParagraph{"item", {}, {kWordNumbered, kWordItemStart}});
  Page p(page, 200);
  ASSERT_EQ(p.layout.Line(11).itemNumber, 12);
  p.display.SetTextColor(kLinkBlue);
  // The clip holds only the text, not where the number goes.
  std::vector<std::string> log = p.Paint(PageRect{19, 176, 200, 191});
  const std::vector<std::string> want = {
      "pushfont Arial 120 400 0",
      "color 0,0,0",
      "text -9,176 \"12.\"",  // 3 characters of 7 px, one unit left of x 19
      "popfont",
      "color 0,0,255",  // the text colour as it was
      "color 0,0,0",
      "text 19,176 \"item\"",
  };
  EXPECT_EQ(log, want);
  EXPECT_EQ(p.fonts.created, p.fonts.destroyed + p.tables.FontCount());  // the number's font is gone again
}

TEST(PaintPage, TextColourFontsBlanksRulesAndImages) {
  Page p({{"see lonk here", {Tag(1, 4, 9, 7)}, {kWordRuleAfter}}, {"5 x", {Tag(15, 0, 1, 0)}, {}}}, 200);
  std::vector<std::string> log = p.Paint(PageRect{0, 0, 200, 200});
  // The middle record first, then those above, then those below; within a
  // line the middle segment first in the same way. The images come last,
  // all together, so that their source can decode each once.
  const std::vector<std::string> want = {
      "moveto 0,31",
      "lineto 195,31",
      "color 0,0,255",
      "text 33,0 \"lonk\"",  // the trailing blank is not drawn
      "color 0,0,0",
      "text 5,0 \"see\"",
      "text 68,0 \"here\"",  // black already: no colour change
      "text 52,57 \"x\"",  // the blank after the image is a segment that draws nothing
      "image 5 at 5,32",
  };
  EXPECT_EQ(log, want);
  // Fonts: font 0 was current after layout; the link font and back.
  EXPECT_EQ(p.display.setFontCalls, 2 + 3);
}

TEST(PaintPage, NothingToPaint) {
  Page p({}, 200);
  EXPECT_TRUE(p.Paint(PageRect{0, 0, 100, 100}).empty());
}

TEST(HitTest, Links) {
  // "see " 5-33, "lonk " 33-68 (link 7), "here" 68-96; records 0-15.
  Page p({{"see lonk here", {Tag(1, 4, 9, 7)}, {}}, {"more", {}, {}}}, 200);
  struct Case {
    int32_t x, y, link;
  };
  const Case cases[] = {
      {40, 5, 7},   // on the link
      {65, 5, 7},   // over its trailing blank
      {33, 0, 7},   // edges count
      {68, 15, 7},
      {20, 5, -1},  // plain text
      {2, 5, -1},   // the left margin
      {40, 16, -1},  // the next record
      {40, 500, -1},
  };
  for (const Case& c : cases) {
    const LayoutSegment* s = p.layout.HitTest(c.x, c.y);
    EXPECT_EQ(s ? s->link : -1, c.link) << c.x << "," << c.y;
  }
}

}  // namespace

namespace {

TEST(PaintPage, RecordsOfAnEarlierBuildAreNeitherPaintedNorHit) {
  TestPage p({{"see lonk here", {Tag(1, 4, 9, 7)}, {}}});
  p.layout.LayoutPage(p.display, 200);
  p.display.clip = PageRect{0, 0, 200, 200};
  p.layout.PaintPage(p.display);
  EXPECT_FALSE(p.display.log.empty());
  ASSERT_NE(p.layout.HitTest(40, 5), nullptr);

  // The topic changes under the layout: its records point at the old text.
  p.builder.Build(p.model, {{"other", {}, {}}});
  p.display.log.clear();
  p.layout.PaintPage(p.display);
  EXPECT_TRUE(p.display.log.empty());
  EXPECT_EQ(p.layout.HitTest(40, 5), nullptr);

  p.layout.LayoutPage(p.display, 200);
  p.layout.PaintPage(p.display);
  EXPECT_EQ(p.display.log, (std::vector<std::string>{"text 5,0 \"other\""}));

  // A new model drops the records at once.
  PageModel other(p.tables);
  p.layout.SetLayoutModel(&other);
  EXPECT_EQ(p.layout.lineCount(), 0);
}

}  // namespace
