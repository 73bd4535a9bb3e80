// Layout of crafted pages against records worked out by hand from the
// layout rules, with fake fonts: 12 points is 7 px a character and 15 px
// high (ascent 11), the default line height; the unit is 7 px.
#include "help/layout_page.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/address_space.h"
#include "tests/support/helppages/test_page.h"

namespace {

// Formats a rectangle as "left,top,right,bottom", the form every expected record in the tables
// uses.
std::string Rect(const PageRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Turns one line record into the string the tables compare: its rectangle, flags for bullet, item
// number, rule and no-wrap, then after the colon one entry per segment as "start+chars@rect", with
// "imgN " before an image segment. Example: "5,16,33,31: 5+4@5,16,33,31" is a record from y 16 to
// 31 holding four characters from offset 5.
std::string Describe(const LayoutLine& l) {
  std::string s = Rect(l.rect);
  if (l.showBullet) s += " bullet";
  if (l.itemNumber) s += " n" + std::to_string(l.itemNumber);
  if (l.isRule) s += " rule";
  if (l.noWrap) s += " nowrap";
  s += ":";
  for (int32_t i = 0; i < l.segmentCount; ++i) {
    const LayoutSegment& g = l.Segment(i);
    s += " ";
    if (g.IsImage()) s += "img" + std::to_string(g.imageId) + " ";
    s += std::to_string(g.start.Offset()) + "+" + std::to_string(g.chars) + "@" + Rect(g.rect);
  }
  return s;
}

// Adds a dump of every line record of the finished layout, in order, so a whole page compares as
// one vector of strings.
struct Page : TestPage {
  using TestPage::TestPage;
  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < layout.lineCount(); ++i) out.push_back(Describe(layout.Line(i)));
    return out;
  }
};

// One table row: the paragraphs, the width handed to LayoutPage, the records it should leave and
// the page height it should return.
struct Case {
  const char* name;
  std::vector<TestParagraph> page;
  int32_t width;
  std::vector<std::string> records;
  int32_t height;
};

TEST(PageLayout, Table) {
  // Records follow the fake font: 7 px a character after a 5 px left margin, 15 px high, each
  // record starting one pixel below the one before. In "two lines", "aaaa bbbb" needs 5 + 9 × 7 =
  // 68 px, more than 60. So "aaaa " fills 5 to 40, and "bbbb" starts the record at y 16. The
  // height returned is the last bottom plus one, 32. Text must end strictly inside the width: at
  // 61, "aa bbbb " ends exactly at 61 and "bbbb" wraps; at 62 it stays.
  const Case cases[] = {
      {"no paragraphs", {}, 100, {}, 0},
      {"empty paragraph with rule and blank", {{"", {}, {kWordRuleAfter, kWordBlankAfter}}}, 100,
       {"0,0,100,15:", "0,16,100,31 rule:", "0,32,100,47:"}, 48},
      {"blanks only", {{"   ", {}, {kWordIndentLeft, kWordIndentRight}}}, 100, {"0,0,100,15:"}, 16},
      {"two lines", {{"aaaa bbbb", {}, {}}}, 60, {"5,0,40,15: 0+5@5,0,40,15", "5,16,33,31: 5+4@5,16,33,31"}, 32},
      {"a word wider than the line overflows", {{"abcdefghjk kl", {}, {}}}, 40,
       {"5,0,82,15: 0+11@5,0,82,15", "5,16,19,31: 11+2@5,16,19,31"}, 32},
      {"no-wrap keeps leading blanks on one line", {{"  abc def", {}, {kWordNoWrap}}}, 20,
       {"5,0,68,15 nowrap: 0+9@5,0,68,15"}, 16},
      {"indent and bullet on the first line only", {{"aa bb cc", {}, {kWordIndentLeft, kWordBulleted, kWordItemStart}}}, 77,
       {"47,0,68,15 bullet: 0+3@47,0,68,15", "47,16,68,31: 3+3@47,16,68,31", "47,32,61,47: 6+2@47,32,61,47"},
       48},
      {"bulleted without item start shows no bullet", {{"aa", {}, {kWordBulleted}}}, 77, {"19,0,33,15: 0+2@19,0,33,15"},
       16},
      {"right indent wraps early, rule ends at the narrowed limit",
       {{"aaaa bbbb", {}, {kWordIndentRight, kWordRuleAfter}}}, 90,
       {"5,0,40,15: 0+5@5,0,40,15", "5,16,33,31: 5+4@5,16,33,31", "0,32,62,47 rule:"}, 48},
      {"right indent, fits", {{"aaaa bbbb", {}, {kWordIndentRight, kWordRuleAfter}}}, 100,
       {"5,0,68,15: 0+9@5,0,68,15", "0,16,72,31 rule:"}, 32},
      {"a word of two runs moves whole", {{"aaaa bbCC", {Tag(3, 7, 9)}, {}}}, 65,
       {"5,0,40,15: 0+5@5,0,40,15", "5,16,35,31: 5+2@5,16,19,31 7+2@19,16,35,31"}, 32},
      {"a word of two runs first on its line overflows whole", {{"aaaa bbCC", {Tag(3, 7, 9)}, {}}}, 20,
       {"5,0,40,15: 0+5@5,0,40,15", "5,16,35,31: 5+2@5,16,19,31 7+2@19,16,35,31"}, 32},
      {"a word of four runs first on its line overflows whole, the next word wraps",
       {{"aaaa bbCCddEE ff", {Tag(3, 7, 9), Tag(3, 11, 13)}, {}}}, 20,
       {"5,0,40,15: 0+5@5,0,40,15", "5,16,73,31: 5+2@5,16,19,31 7+2@19,16,35,31 9+2@35,16,49,31 11+3@49,16,73,31",
        "5,32,19,47: 14+2@5,32,19,47"},
       48},
      {"text exactly filling the space wraps", {{"aa bbbb cc", {}, {}}}, 61,
       {"5,0,26,15: 0+3@5,0,26,15", "5,16,54,31: 3+7@5,16,54,31"}, 32},
      {"text one pixel inside stays", {{"aa bbbb cc", {}, {}}}, 62,
       {"5,0,61,15: 0+8@5,0,61,15", "5,16,19,31: 8+2@5,16,19,31"}, 32},
      {"width below the margin: a word a line", {{"ab cd", {}, {}}}, 3,
       {"5,0,26,15: 0+3@5,0,26,15", "5,16,19,31: 3+2@5,16,19,31"}, 32},
      {"baselines line up under a heading", {{"Bag small", {Tag(8, 0, 4)}, {}}}, 200,
       {"5,0,96,27: 0+4@5,0,61,27 4+5@61,9,96,24"}, 28},
      {"inline image on the bottom of the line", {{"ab 5 cd", {Tag(15, 3, 4, 0)}, {}}}, 200,
       {"5,0,87,40: 0+3@5,25,26,40 img5 3+1@26,0,66,40 4+1@66,25,73,40 5+2@73,25,87,40"}, 41},
      {"inline image centred", {{"ab 5 cd", {Tag(15, 3, 4, 1)}, {}}}, 200,
       {"5,0,87,41: 0+3@5,13,26,28 img5 3+1@26,0,66,41 4+1@66,13,73,28 5+2@73,13,87,28"}, 42},
      {"inline image on the top", {{"ab 5 cd", {Tag(15, 3, 4, 2)}, {}}}, 200,
       {"5,0,87,40: 0+3@5,0,26,15 img5 3+1@26,0,66,40 4+1@66,0,73,15 5+2@73,0,87,15"}, 41},
      {"unknown alignment sits on the bottom", {{"ab 5 cd", {Tag(15, 3, 4, 7)}, {}}}, 200,
       {"5,0,87,40: 0+3@5,25,26,40 img7? 3+1@26,0,66,40 4+1@66,25,73,40 5+2@73,25,87,40"}, 41},
      {"an image too wide moves, its blanks stay with it", {{"ab 5 cd", {Tag(15, 3, 4, 0)}, {}}}, 50,
       {"5,0,26,15: 0+3@5,0,26,15", "5,16,52,56: img5 3+1@5,16,45,56 4+1@45,41,52,56", "5,57,19,72: 5+2@5,57,19,72"},
       73},
      {"an image and the text glued to it move together", {{"ab 5cd", {Tag(15, 3, 4, 0)}, {}}}, 50,
       {"5,0,26,15: 0+3@5,0,26,15", "5,16,59,56: img5 3+1@5,16,45,56 4+2@45,41,59,56"}, 57},
      {"an image may touch the limit", {{"ab 5", {Tag(15, 3, 4, 0)}, {}}}, 66,
       {"5,0,66,40: 0+3@5,25,26,40 img5 3+1@26,0,66,40"}, 41},
      {"an image alone on its line is as high as the image", {{"ab 5", {Tag(15, 3, 4, 0)}, {}}}, 65,
       {"5,0,26,15: 0+3@5,0,26,15", "5,16,45,56: img5 3+1@5,16,45,56"}, 57},
      {"an unreadable image is 20 x 20", {{"9", {Tag(15, 0, 1, 2)}, {}}}, 100, {"5,0,25,20: img9 0+1@5,0,25,20"}, 21},
      {"an image id without digits is 0", {{"x", {Tag(15, 0, 1, 2)}, {}}}, 100, {"5,0,25,20: img0 0+1@5,0,25,20"}, 21},
  };
  // More traced numbers from the table. The right indent takes 28 px: the rule ends at 62 for
  // width 90 and at 72 for width 100, and 68 above 62 forces the wrap. An image may end exactly at
  // the limit (66 stays, 65 moves), unlike text. The heading run draws 14 px a character and 28
  // high, and the smaller run sits at y 9, so with ascent 11 both baselines fall at y 20.
  for (const Case& c : cases) {
    Page p(c.page);
    // A word split over runs wraps as one. In "a word of two runs", the tagged "CC" measures 8 px
    // a character (19 to 35), so "bbCC" needs 14 + 16 = 30 px. Since 40 + 30 exceeds 65, the whole
    // word moves rather than breaking at the run edge.
    EXPECT_EQ(p.layout.LayoutPage(p.display, c.width), c.height) << c.name;
    std::vector<std::string> want = c.records;
    // Only the copy is rewritten, since the table is const; the replace covers the six characters
    // of "img7? ".
    for (std::string& w : want) {
      // Unknown alignment: the image keeps its id 5 in the text.
      auto q = w.find("img7? ");
      if (q != std::string::npos) w.replace(q, 6, "img5 ");
    }
    EXPECT_EQ(p.Records(), want) << c.name;
  }
}

TEST(PageLayout, ItemNumbers) {
  struct Case {
    const char* name;
    std::vector<TestParagraph> page;
    std::vector<int32_t> numbers;  // per record
  };
  // start opens a new numbered item, while more continues the current one without a number of its
  // own.
  const TestParagraph start{"item", {}, {kWordNumbered, kWordItemStart}};
  const TestParagraph more{"more", {}, {kWordNumbered}};
  // In the last case the first paragraph yields three records (its text, the rule and the blank),
  // so the expected list has two zeros before the next item's 2.
  const Case cases[] = {
      {"1, 2, continued, 3", {start, start, more, start}, {1, 2, 0, 3}},
      {"an empty paragraph keeps the count", {start, {"", {}, {}}, start}, {1, 0, 2}},
      {"a bulleted paragraph keeps the count", {start, {"dot", {}, {kWordBulleted, kWordItemStart}}, start}, {1, 0, 2}},
      {"a plain paragraph restarts at 1", {start, start, {"plain", {}, {}}, start}, {1, 2, 0, 1}},
      {"a rule and a blank record keep the count", {{"item", {}, {kWordNumbered, kWordItemStart, kWordRuleAfter, kWordBlankAfter}}, start},
       {1, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    Page p(c.page);
    p.layout.LayoutPage(p.display, 500);
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < p.layout.lineCount(); ++i) numbers.push_back(p.layout.Line(i).itemNumber);
    EXPECT_EQ(numbers, c.numbers) << c.name;
  }
  // Only the first line of a numbered item carries the number.
  Page p({{"aaaa bbbb cccc", {}, {kWordNumbered, kWordItemStart}}});
  // The text starts at x 19 and "aaaa " ends at 54. Adding "bbbb" would reach 82, past 60, so the
  // text takes three records.
  p.layout.LayoutPage(p.display, 60);
  ASSERT_EQ(p.layout.lineCount(), 3);
  EXPECT_EQ(p.layout.Line(0).itemNumber, 1);
  EXPECT_EQ(p.layout.Line(1).itemNumber, 0);
  // The second record still starts at 19, so a continued line of a numbered item keeps the text
  // indent without showing the number.
  EXPECT_EQ(p.layout.Line(1).segments.Find(0)->rect.left, 19);
}

TEST(PageLayout, RelayoutEqualsAFreshLayout) {
  const std::vector<TestParagraph> page = {
      {"Sending a fax", {Tag(8, 0, 13)}, {kWordRuleAfter}},
      {"ab 5 cd and some more words to wrap here", {Tag(15, 3, 4, 0), Tag(1, 8, 11, 4)}, {kWordBulleted, kWordItemStart}},
      {"  keep   this", {}, {kWordNoWrap, kWordBlankAfter}},
      {"one two three four five six", {}, {kWordNumbered, kWordItemStart, kWordIndentLeft, kWordIndentRight}},
  };
  // For each width, one page is laid out once and another after a wide (1000 px, few records) and
  // a narrow (20 px, many records) layout. Records or segments left over from those layouts must
  // not show in the final result.
  for (int32_t width : {30, 90, 160, 400}) {
    Page fresh(page);
    fresh.layout.LayoutPage(fresh.display, width);
    Page again(page);
    again.layout.LayoutPage(again.display, 1000);
    again.layout.LayoutPage(again.display, 20);
    int32_t h = again.layout.LayoutPage(again.display, width);
    EXPECT_EQ(again.Records(), fresh.Records()) << width;
    // Laying out fresh again at the same width must also return the same height.
    EXPECT_EQ(h, fresh.layout.LayoutPage(fresh.display, width)) << width;
  }
}

TEST(PageLayout, FontsAreSelectedOnlyWhenTheyChange) {
  Page p({{"one two three four five six seven", {}, {}}, {"eight nine", {}, {}}});
  p.layout.LayoutPage(p.display, 60);
  // Two paragraphs in the default font over several wrapped lines cost one font selection in all:
  // neither a new line nor a new paragraph selects again.
  EXPECT_EQ(p.display.setFontCalls, 1);
  Page q({{"plain BOLD plain BOLD", {Tag(3, 6, 11), Tag(3, 17, 21)}, {}}});
  q.layout.LayoutPage(q.display, 1000);
  EXPECT_EQ(q.display.setFontCalls, 4);  // font 0, then each change of run font
}

TEST(PageLayout, NoFontIsTouchedWithoutFonts) {
  Page empty(std::vector<TestParagraph>{});
  EXPECT_EQ(empty.layout.LayoutPage(empty.display, 100), 0);
  EXPECT_EQ(empty.display.setFontCalls, 0);
  EXPECT_EQ(empty.display.measureCalls, 0);
  // A layout built on a null model returns a page height of 0.
  PageLayout none(nullptr);
  EXPECT_EQ(none.LayoutPage(empty.display, 100), 0);
}

TEST(PageLayout, ZeroAverageWidthDoesNotDivideByZero) {
  FakeFontFactory fonts;
  fonts.zeroWidth = true;
  StyleTables tables(&fonts);
  PageModel model(tables);
  PageBuilder builder;
  builder.Build(model, {{"abc def ghi", {}, {kWordIndentLeft}}});
  FakePageDisplay display;
  PageLayout layout(&model);
  // The text still measures 7 px a character; only the estimate has no width.
  EXPECT_GT(layout.LayoutPage(display, 40), 0);
  // The left edge stays at the 5 px margin, so the left indent worked out from the zero average
  // width adds 0 px.
  EXPECT_EQ(layout.Line(0).segments.Find(0)->rect.left, 5);
}

// What painting, hit testing and scrolling read of a finished layout: every
// counted record and segment is stored, records follow each other down the
// page and the page height is the y below the last one. 0 when all holds.
int CheckRecords(const PageLayout& layout, int32_t height) {
  int32_t y = 0;
  for (int32_t i = 0; i < layout.lineCount(); ++i) {
    const LayoutLine& line = layout.Line(i);
    // 4: a record does not start right below the previous one (the first at 0), or ends above its
    // own top.
    if (line.rect.top != y || line.rect.bottom < line.rect.top) return 4;
    y = line.rect.bottom + 1;
    // 5: a counted segment was never stored or holds no characters.
    for (int32_t s = 0; s < line.segmentCount; ++s)
      if (!line.segments.Find(s) || line.Segment(s).chars <= 0) return 5;
  }
  // 6: the height returned is not one below the last bottom. 7: LastTopLine for a 300 px view
  // gives a negative line.
  if (y != height) return 6;
  if (layout.lineCount() > 0 && layout.LastTopLine(300) < 0) return 7;
  return 0;
}

// A page of many tall images ends before its y leaves 32 bits: records of
// 32767 + 1 pixels stop after the one that starts at 2^30.
TEST(PageLayout, TallPageShowsLess) {
  // Each paragraph is the one character "5", laid out as image 5. Its size of 512 × 32767 makes
  // every record 32767 + 1 = 32768 px.
  std::vector<TestParagraph> page(70000, TestParagraph{"5", {Tag(15, 0, 1, 0)}, {}});
  Page p(page);
  p.images.sizes[5] = ImageSize{512, 32767};
  const int32_t height = p.layout.LayoutPage(p.display, 600);
  // The record at index 32768 starts at 32768 × 32768 = 2^30 and is the last, giving 32769
  // records. The height is 32769 × 32768 = 1,073,774,592, inside int32. All 70,000 records would
  // need 2,293,760,000.
  EXPECT_EQ(p.layout.lineCount(), 32769);
  EXPECT_EQ(height, int32_t{32769} * 32768);
  EXPECT_EQ(CheckRecords(p.layout, height), 0);
  // The view of 1000 px is shorter than one record, so the last record itself can be the top line,
  // index 32768.
  EXPECT_EQ(p.layout.LastTopLine(1000), 32768);
  // The records are laid out again the same way.
  EXPECT_EQ(p.layout.LayoutPage(p.display, 600), height);
}

#if !defined(__SANITIZE_ADDRESS__)
// When the records or a line's segments cannot be stored, the page ends
// before the record that could not be: nothing counts what is not stored.
// (The address sanitizer cannot run under an address space limit.)
TEST(PageLayout, OutOfMemoryEndsThePageBeforeWhatCouldNotBeStored) {
  // 200,000 short paragraphs: 200,000 records.
  std::vector<TestParagraph> many(200000, TestParagraph{"word", {}, {}});
  // One word of 400,000 style runs: one line of 400,000 segments.
  TestParagraph word{std::string(400000, 'x'), {}, {}};
  // Tags start at even offsets only, each one character long, so tagged and untagged characters
  // alternate.
  for (int32_t i = 0; i < 400000; i += 2) word.tags.push_back(Tag(3, i, i + 1));
  struct Case {
    const char* name;
    std::vector<TestParagraph> page;
    unsigned long room;
  };
  // Each page is tried under three address-space limits; under each, the layout must stop short of
  // the whole page.
  const Case cases[] = {
      {"records, 4 MB", many, 4ul << 20},
      {"records, 12 MB", many, 12ul << 20},
      {"records, 24 MB", many, 24ul << 20},
      {"segments, 4 MB", {{"before", {}, {}}, word}, 4ul << 20},
      {"segments, 12 MB", {{"before", {}, {}}, word}, 12ul << 20},
      {"segments, 24 MB", {{"before", {}, {}}, word}, 24ul << 20},
  };
  for (const Case& c : cases) {
    Page p(c.page);
    // The lambda returns 0, 2, 3 or a code from CheckRecords; per the message below, 1 and -1
    // report an exception and a death.
    const int code = RunWithAddressSpaceRoom(c.room, [&] {
      const int32_t height = p.layout.LayoutPage(p.display, 400);
      // 2: the limit did not cut the page, leaving as many records as paragraphs or more.
      if (p.layout.lineCount() >= static_cast<int32_t>(c.page.size())) return 2;
      if (int bad = CheckRecords(p.layout, height)) return bad;
      // The same layout again reuses the stored records.
      const int32_t again = p.layout.LayoutPage(p.display, 400);
      // 3: the second layout at the same width left records that fail the same checks.
      return CheckRecords(p.layout, again) ? 3 : 0;
    });
    EXPECT_EQ(code, 0) << c.name
                       << ": 1 an exception, 2 the whole page, 3 not again, 4-7 a record or segment missing, -1 died";
  }
}
#endif

TEST(ParseImageId, Table) {
  struct Case {
    const char* text;
    int32_t id;
  };
  // The cases show blanks and tabs skipped first, an optional sign, and reading stopping at the
  // first non-digit. No leading digit gives 0, and values beyond 32 bits clamp to INT32_MAX or
  // INT32_MIN.
  const Case cases[] = {{"12", 12},     {"  7x", 7}, {"-3", -3},          {"+4", 4},
                        {"x1", 0},      {"", 0},     {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
                        {"\t2147483647", INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(ParseImageId(c.text), c.id) << c.text;
}

// Random pages: every character that is not a skipped blank lies in exactly
// one segment, in order; segments follow each other left to right; records
// go down the page; and a line costs a handful of measurements.
TEST(PageLayoutProperty, CoversTheTextInOrder) {
  // A fixed seed makes every page repeatable; the iteration number in each message names the
  // failing one.
  std::mt19937 rng(8);
  auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<unsigned>(n)); };
  for (int iteration = 0; iteration < 400; ++iteration) {
    std::vector<TestParagraph> page;
    int paragraphs = pick(6);
    for (int i = 0; i < paragraphs; ++i) {
      TestParagraph p;
      int len = pick(80);
      // Text is drawn from a, i, W, two spaces, a tab and 5, so blanks and runs of blanks are
      // common.
      for (int j = 0; j < len; ++j) p.text += "aiW  \t5"[pick(7)];
      for (int t = pick(5); t > 0; --t) {
        // A tag may start at the text length and end up to nine characters later, past the text,
        // with a third value from 0 to 2.
        int32_t s = pick(len + 1), e = s + pick(10);
        int32_t types[] = {1, 3, 8, 15, 26, 29};
        p.tags.push_back(Tag(types[pick(6)], s, e, pick(3)));
      }
      // Each of the eight attribute words joins with a chance of one in four.
      for (int a = 0; a < 8; ++a)
        if (pick(4) == 0) p.attributes.push_back(static_cast<ParagraphWord>(a));
      page.push_back(p);
    }
    Page p(page);
    // Widths run from 1 to 300, including some below the 5 px margin.
    int32_t width = 1 + pick(300);
    int32_t height = p.layout.LayoutPage(p.display, width);
    int32_t lastTop = -1;
    int32_t budget = 1;  // the default line height
    std::vector<int32_t> covered(page.size(), 0);
    for (int32_t i = 0; i < p.layout.lineCount(); ++i) {
      const LayoutLine& line = p.layout.Line(i);
      ASSERT_GT(line.rect.top, lastTop) << iteration;
      lastTop = line.rect.top;
      ASSERT_LT(line.rect.bottom, height + 1);
      // Records without segments, such as blank and rule records, cover no text and add nothing to
      // the budget.
      if (line.segmentCount == 0) continue;
      int32_t para = line.start.paragraph();
      const std::string& text = page[para].text;
      // A few measurements per piece and one per word grown over.
      budget += 2 + 3 * line.segmentCount;
      for (int32_t o = line.Segment(0).start.Offset(); o < line.Segment(line.segmentCount - 1).start.Offset() +
                                                              line.Segment(line.segmentCount - 1).chars; ++o) {
        if (!IsBlank(text[o]) && (o == 0 || IsBlank(text[o - 1]))) budget += 2;
      }
      for (int32_t s = 0; s < line.segmentCount; ++s) {
        const LayoutSegment& g = line.Segment(s);
        ASSERT_GT(g.chars, 0);
        ASSERT_EQ(g.start.paragraph(), para);
        // Whatever lies between the covered part and this segment is blanks.
        for (int32_t o = covered[para]; o < g.start.Offset(); ++o) ASSERT_TRUE(IsBlank(text[o])) << iteration;
        ASSERT_GE(g.start.Offset(), covered[para]) << iteration;
        covered[para] = g.start.Offset() + g.chars;
        if (s > 0) {
          // Within a record, each segment starts at the x where the one before ends.
          ASSERT_EQ(g.rect.left, line.Segment(s - 1).rect.right) << iteration;
        }
      }
    }
    // After all records, the rest of each paragraph past its last segment must be blanks.
    for (std::size_t k = 0; k < page.size(); ++k) {
      for (std::size_t o = covered[k]; o < page[k].text.size(); ++o) ASSERT_TRUE(IsBlank(page[k].text[o])) << iteration;
    }
    ASSERT_LE(p.display.measureCalls, budget) << iteration;
  }
}

}  // namespace
