// Tagged paragraphs become style runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/helppages/fake_page_fonts.h"
#include "tests/support/helppages/page_builder.h"

namespace {

// Expected run: first and last are inclusive character indexes, so the check compares a run's end
// with last + 1; key is the StyleTables key of the run's font, and -1 for link or image means the
// run has none.
struct WantRun {
  int32_t first, last, key;
  RgbColor color;
  int32_t link, image;
};

// Runs inside a link are expected in the link colour, while an underline outside a link stays
// black.
constexpr RgbColor kBlue = kLinkBlue;
// Face indexes once the default font is seeded: "Times New Roman" is 0 and
// every later face follows in the order its first tag is met.
constexpr int32_t kTnr12 = 0x0C00;

// One table row: a single paragraph's text and tags, and every run expected from it in order; an
// empty list means the block has no runs.
struct Case {
  const char* name;
  std::string text;
  std::vector<TagValues> tags;
  std::vector<WantRun> runs;
};

// Gives n letters cycling a to z, so Chars(30) is the alphabet followed by "abcd"; only the length
// matters to the tag offsets.
std::string Chars(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

TEST(StyleRuns, Table) {
  const std::string t30 = Chars(30);
  const Case cases[] = {
      {"empty paragraph", "", {}, {}},
      {"no tags", t30, {}, {{0, 29, kTnr12, kBlack, -1, -1}}},
      {"link", t30, {Tag(1, 10, 20, 7)},
       {{0, 9, kTnr12, kBlack, -1, -1}, {10, 19, 0x40C00, kBlue, 7, -1}, {20, 29, kTnr12, kBlack, -1, -1}}},
      {"link to -1, types 2 and 33", t30, {Tag(1, 0, 10, -1), Tag(2, 0, 10, 5), Tag(33, 0, 10, 5)},
       {{0, 29, kTnr12, kBlack, -1, -1}}},
      {"heading then bold: walk of list 0 stops at the heading", t30, {Tag(8, 0, 10), Tag(3, 5, 15)},
       {{0, 9, 0x11600, kBlack, -1, -1}, {10, 14, 0x10C00, kBlack, -1, -1}, {15, 29, kTnr12, kBlack, -1, -1}}},
      {"first stored face wins", t30, {Tag(6, 0, 20), Tag(19, 5, 10)},
       {{0, 4, 0x0C01, kBlack, -1, -1},
        {5, 9, 0x10C01, kBlack, -1, -1},
        {10, 19, 0x0C01, kBlack, -1, -1},
        {20, 29, kTnr12, kBlack, -1, -1}}},
      {"bold stored in order", t30, {Tag(3, 0, 5), Tag(3, 10, 15)},
       {{0, 4, 0x10C00, kBlack, -1, -1},
        {5, 9, kTnr12, kBlack, -1, -1},
        {10, 14, 0x10C00, kBlack, -1, -1},
        {15, 29, kTnr12, kBlack, -1, -1}}},
      {"bold stored out of order: 0-4 stays plain", t30, {Tag(3, 10, 15), Tag(3, 0, 5)},
       {{0, 9, kTnr12, kBlack, -1, -1}, {10, 14, 0x10C00, kBlack, -1, -1}, {15, 29, kTnr12, kBlack, -1, -1}}},
      {"end past the text is clipped", t30, {Tag(3, 20, 100)},
       {{0, 19, kTnr12, kBlack, -1, -1}, {20, 29, 0x10C00, kBlack, -1, -1}}},
      {"start at the length styles nothing", t30, {Tag(3, 30, 40)}, {{0, 29, kTnr12, kBlack, -1, -1}}},
      {"inverted tag styles nothing but blocks the walk before its start", t30, {Tag(3, 10, 5), Tag(3, 0, 20)},
       {{0, 9, kTnr12, kBlack, -1, -1}, {10, 19, 0x10C00, kBlack, -1, -1}, {20, 29, kTnr12, kBlack, -1, -1}}},
      {"a start of 2^31 and above is negative and covers from 0", t30,
       {Tag(3, static_cast<int32_t>(0xFFFFFFF0u), 5)},
       {{0, 4, 0x10C00, kBlack, -1, -1}, {5, 29, kTnr12, kBlack, -1, -1}}},
      {"an end of 0xFFFFFFFF is -1 and styles nothing", t30, {Tag(3, 0, static_cast<int32_t>(0xFFFFFFFFu))},
       {{0, 29, kTnr12, kBlack, -1, -1}}},
      {"underline outside a link stays black", t30, {Tag(29, 0, 30)}, {{0, 29, 0x40C00, kBlack, -1, -1}}},
      {"inline image", "12 text", {Tag(15, 0, 2, 1)},
       {{0, 1, kTnr12, kBlack, -1, 1}, {2, 6, kTnr12, kBlack, -1, -1}}},
      {"small heading, italic sub-heading, Courier 12 bold", t30,
       {Tag(9, 0, 10), Tag(10, 10, 20), Tag(26, 20, 30)},
       {{0, 9, 0x11200, kBlack, -1, -1}, {10, 19, 0x21000, kBlack, -1, -1}, {20, 29, 0x10C01, kBlack, -1, -1}}},
      {"Modern bold, italic of type 14", t30, {Tag(11, 0, 10), Tag(14, 10, 20)},
       {{0, 9, 0x10C01, kBlack, -1, -1}, {10, 19, 0x20C00, kBlack, -1, -1}, {20, 29, kTnr12, kBlack, -1, -1}}},
  };
  // Each case gets its own font factory, tables and model, so face and colour indexes restart from
  // the seeded default and keys such as kTnr12 hold in every row.
  for (const Case& c : cases) {
    FakeFontFactory fonts;
    StyleTables tables(&fonts);
    PageModel model(tables);
    PageBuilder builder;
    builder.Build(model, {{c.text, c.tags, {}}});
    // Even the empty paragraph yields one block; it is its run list that is empty.
    ASSERT_EQ(model.count(), 1) << c.name;
    const TextBlock& b = model.Block(0);
    // Asserting the count first keeps c.runs[i] in range in the loop below.
    ASSERT_EQ(b.runCount, static_cast<int32_t>(c.runs.size())) << c.name;
    for (int32_t i = 0; i < b.runCount; ++i) {
      const StyleRun& r = *b.runs.Find(i);
      const WantRun& want = c.runs[i];
      EXPECT_EQ(r.start, want.first) << c.name << " run " << i;
      EXPECT_EQ(r.end, want.last + 1) << c.name << " run " << i;
      EXPECT_EQ(tables.Key(r.font), want.key) << c.name << " run " << i << std::hex << " key " << tables.Key(r.font);
      // Colours are compared by value after the run's colour index is looked up in the tables.
      EXPECT_TRUE(SameRgb(tables.Color(r.color), want.color)) << c.name << " run " << i;
      EXPECT_EQ(r.link, want.link) << c.name << " run " << i;
      EXPECT_EQ(r.image, want.image) << c.name << " run " << i;
    }
  }
}

TEST(StyleRuns, LineFeedsBecomeSpacesInTheTopicsBuffer) {
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageModel model(tables);
  std::vector<char> buffer = {'a', '\n', 'b', '\n', 'X'};
  std::vector<ParagraphSource> paragraphs(1);
  paragraphs[0].text = buffer.data();
  paragraphs[0].length = 4;
  model.BuildFromParagraphs(paragraphs);
  // The string stops at the first zero byte, so besides turning each line feed into a space the
  // build must leave a terminator where 'X' stood, just past the four bytes it was given.
  EXPECT_EQ(std::string(buffer.data()), "a b ");
  EXPECT_EQ(model.Block(0).text, buffer.data());  // the block shares the topic's text
}

// Indexes are handed out in the order each face or colour is first needed: the link filed first
// puts blue at colour 0, and the later face takes face 1 after the seeded default.
TEST(StyleRuns, FaceAndColourIndexesFollowFirstUse) {
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageModel model(tables);
  PageBuilder builder;
  builder.Build(model, {{Chars(10), {Tag(1, 0, 5, 3), Tag(6, 5, 10)}, {}}});
  EXPECT_EQ(tables.FaceName(0), "Times New Roman");
  EXPECT_EQ(tables.FaceName(1), "Courier New");
  // The link's blue is met while the tags are filed, before black.
  EXPECT_TRUE(SameRgb(tables.Color(0), kBlue));
  EXPECT_TRUE(SameRgb(tables.Color(1), kBlack));
}

}  // namespace
