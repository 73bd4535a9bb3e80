/*
 * Checks the text model laid out for pages, using a fixture that builds a PageModel over fake
 * fonts with PageBuilder and reads it through TextCursor and TextSpan. The cursor tests cover
 * walking back over words, finding the next word, clamped advancing, inert behaviour once a
 * paragraph or offset is out of range, and copying text into buffers. BackWordFrom, the bounded
 * walk, is checked exhaustively against an unbounded reference. Build tests cover runs split at
 * tags, tags taken from the source, null text and shrinking counts. A random test holds every run
 * to the per-character StyleAt result and to StyleWalker.
 */
#include "help/page_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/helppages/fake_page_fonts.h"
#include "tests/support/helppages/page_builder.h"

namespace {

class PageModelTest : public ::testing::Test {
 protected:
  PageModelTest() : tables_(&fonts_), model_(tables_) {}
  void Build(const std::vector<TestParagraph>& paragraphs) { builder_.Build(model_, paragraphs); }
  TextCursor Cursor(int32_t paragraph, int32_t offset) { return TextCursor(&model_, paragraph, offset); }

  // Declared in dependency order: tables_ is built from &fonts_ and model_ from tables_, and
  // members initialise in declaration order.
  FakeFontFactory fonts_;
  StyleTables tables_;
  PageModel model_;
  PageBuilder builder_;
};

TEST_F(PageModelTest, BackWord) {
  struct Case {
    const char* text;
    int32_t from, to, moved;
  };
  // Traced: in "ab cd" from 5, the cursor goes to 3, the start of "cd", and returns 2 moved. From
  // 0 nothing moves and 0 is returned.
  const Case cases[] = {
      {"ab cd", 0, 0, 0},
      {"ab cd", 5, 3, 2},
      {" abc", 4, 0, 4},  // to 0, not to 1
      {"ab  cd", 4, 0, 4},  // from the start of a word: to the word before
      {"ab  cd", 6, 4, 2},
      {"abc", 3, 0, 3},
      {"a\tb", 3, 2, 1},
  };
  for (const Case& c : cases) {
    Build({{c.text, {}, {}}});
    TextCursor cur = Cursor(0, c.from);
    EXPECT_EQ(cur.BackWord(), c.moved) << c.text << " from " << c.from;
    EXPECT_EQ(cur.Offset(), c.to) << c.text << " from " << c.from;
  }
}

// The walk back over a word as the viewer first had it, unbounded: the
// reference the bounded walk is held to.
int32_t WholeWalk(const std::string& text, int32_t o) {
  if (o <= 0) return 0;
  // Starts one before o, skips blanks backwards, then non-blanks backwards, stopping on the blank
  // before the word or at 0.
  o = o - 1;
  while (o > 0 && (text[o] == ' ' || text[o] == '\t')) --o;
  while (o > 0 && text[o] != ' ' && text[o] != '\t') --o;
  // Only an index above 0 steps forward off the blank it stopped on. At 0 the walk stays even when
  // text[0] is a blank, which is why " abc" from 4 lands on 0.
  if (o != 0) ++o;
  return o;
}

// The walk bounded below gives the unbounded walk's result wherever that
// lies at or after the bound: every text of up to seven letters and
// blanks, every start and every bound.
TEST(BackWordFrom, BoundedWalkAgreesWithTheWholeWalk) {
  // Lengths 0 to 7 give 1 + 2 + … + 128 = 255 texts, each bit choosing a blank or a letter. Every
  // start and floor from 0 to the length is checked.
  for (int length = 0; length <= 7; ++length)
    for (int bits = 0; bits < (1 << length); ++bits) {
      std::string text;
      for (int i = 0; i < length; ++i) text += (bits >> i & 1) ? ' ' : 'w';
      for (int32_t o = 0; o <= length; ++o)
        for (int32_t floor = 0; floor <= length; ++floor)
          ASSERT_EQ(BackWordFrom(text.c_str(), o, floor), std::max(WholeWalk(text, o), floor))
              << "\"" << text << "\" from " << o << " not below " << floor;
    }
}

TEST_F(PageModelTest, NextWordAndAdvance) {
  Build({{"  ab cd", {}, {}}, {std::string(20, 'x'), {}, {}}});
  struct WordCase {
    int32_t from, offset, length;
  };
  // From 0, the leading blanks are skipped to "ab" at 2. From 3, inside "ab", the span runs to the
  // word's end, length 1. From 4, a blank, it is "cd" at 5. From 7, the end, it is empty.
  for (const WordCase& c : {WordCase{0, 2, 2}, WordCase{7, 7, 0}, WordCase{3, 3, 1}, WordCase{4, 5, 2}}) {
    TextCursor cur = Cursor(0, c.from);
    TextSpan w = cur.NextWord();
    EXPECT_EQ(w.Offset(), c.offset) << c.from;
    EXPECT_EQ(w.Length(), c.length) << c.from;
    EXPECT_EQ(cur.Offset(), c.from);  // the cursor does not move
  }
  // Advance clamps to 0 and to the paragraph length 20, and accepts counts past 32 bits, as 1 <<
  // 40 shows.
  EXPECT_EQ(Cursor(1, 3).Advance(-10).Offset(), 0);
  EXPECT_EQ(Cursor(1, 3).Advance(100).Offset(), 20);
  EXPECT_EQ(Cursor(1, 3).Advance(INT64_C(1) << 40).Offset(), 20);
  EXPECT_EQ(Cursor(1, 3).Advance(INT32_MAX).Offset(), 20);
  EXPECT_TRUE(Cursor(1, 20).AtEnd());
  EXPECT_FALSE(Cursor(1, 19).AtEnd());
  EXPECT_TRUE(Cursor(0, 1).AtBlank());
  EXPECT_FALSE(Cursor(0, 2).AtBlank());
}

TEST_F(PageModelTest, OutOfRangeCursorsAreInvalidAndSafe) {
  Build({{"hello", {}, {}}});
  struct Case {
    int32_t paragraph, offset, wantParagraph, wantOffset;
  };
  // A paragraph out of range sets both values to -1; an offset out of range keeps the paragraph
  // but gives offset -1. Offset 5, equal to the length, is valid.
  const Case cases[] = {
      {1, 0, -1, -1},   // paragraph equal to count
      {-1, 0, -1, -1},  // negative paragraph
      {0, 6, 0, -1},    // offset past the length
      {0, -1, 0, -1},
      {0, 5, 0, 5},
  };
  for (const Case& c : cases) {
    TextCursor cur = Cursor(c.paragraph, c.offset);
    EXPECT_EQ(cur.paragraph(), c.wantParagraph) << c.paragraph << "/" << c.offset;
    EXPECT_EQ(cur.Offset(), c.wantOffset) << c.paragraph << "/" << c.offset;
    // Every operation on such a cursor is inert: no movement, no run, empty text. CopyText still
    // writes an empty string over the buffer.
    if (c.wantOffset == -1) {
      EXPECT_TRUE(cur.AtEnd());
      EXPECT_FALSE(cur.AtBlank());
      EXPECT_EQ(cur.RunAt(), nullptr);
      EXPECT_STREQ(cur.TextAt(), "");
      EXPECT_EQ(cur.Advance(3).Offset(), -1);
      EXPECT_EQ(cur.BackWord(), 0);
      EXPECT_EQ(cur.NextWord().Length(), 0);
      char buf[8] = "zzzzzzz";
      EXPECT_STREQ(cur.CopyText(buf, sizeof buf), "");
    }
  }
  TextCursor none;
  EXPECT_TRUE(none.AtEnd());
  EXPECT_EQ(none.paragraph(), -1);
}

TEST_F(PageModelTest, CopyTextAndSpanText) {
  Build({{"hello world", {}, {}}});
  char buf[16];
  struct Case {
    int32_t offset, size;
    const char* want;
  };
  // CopyText copies from the cursor to the paragraph's end, cut to size - 1 characters plus the
  // terminator. Size 6 gives "hello", size 1 gives only "", and offset 11, the end, gives "".
  const Case cases[] = {{0, 16, "hello world"}, {6, 16, "world"}, {0, 6, "hello"}, {0, 1, ""}, {11, 16, ""}};
  for (const Case& c : cases) {
    EXPECT_STREQ(Cursor(0, c.offset).CopyText(buf, c.size), c.want) << c.offset << "/" << c.size;
  }
  // A size of 0 or below writes nothing at all.
  buf[0] = 'q';
  Cursor(0, 0).CopyText(buf, 0);
  Cursor(0, 0).CopyText(buf, -5);
  EXPECT_EQ(buf[0], 'q');
  // The span starts at offset 6 and holds 3 characters. SpanText cuts the same way, so size 3
  // gives "wo".
  TextSpan span(&model_, 0, 6, 3);
  EXPECT_STREQ(span.SpanText(buf, 16), "wor");
  EXPECT_STREQ(span.SpanText(buf, 3), "wo");
  span.SetLength(-1);
  EXPECT_EQ(span.Length(), 3);
  span.SetLength(0);
  EXPECT_STREQ(span.SpanText(buf, 16), "");
}

TEST_F(PageModelTest, RunAtFindsTheRunHoldingTheOffset) {
  Build({{"abcdefghij", {Tag(3, 2, 4), Tag(14, 6, 8)}, {}}});
  struct Case {
    int32_t offset, start;
  };
  // Tags at 2 to 4 and 6 to 8 split the text into runs starting at 0, 2, 4, 6 and 8. Each offset
  // maps to the run starting at or below it, and offset 10, the length, has none.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{5, 4}, Case{6, 6},
                        Case{7, 6}, Case{8, 8}, Case{9, 8}}) {
    const StyleRun* r = Cursor(0, c.offset).RunAt();
    ASSERT_NE(r, nullptr) << c.offset;
    EXPECT_EQ(r->start, c.start) << c.offset;
  }
  EXPECT_EQ(Cursor(0, 10).RunAt(), nullptr);
}

TEST_F(PageModelTest, BuildingTheSameTopicTwiceGivesDefaultRuns) {
  // The length 5 leaves out the terminator, and the newline at index 1 comes out as a blank in the
  // block text.
  std::vector<char> text = {'a', '\n', 'b', 'c', 'd', '\0'};
  std::vector<ParagraphSource> topic(1);
  topic[0].text = text.data();
  topic[0].length = 5;
  topic[0].tags = {Tag(3, 0, 2)};
  model_.BuildFromParagraphs(topic);
  EXPECT_EQ(model_.Block(0).runCount, 2);
  EXPECT_TRUE(topic[0].tags.empty());  // the tags were taken
  // The first build took the tags out of topic, so the second finds none and the paragraph is a
  // single run.
  model_.BuildFromParagraphs(topic);
  ASSERT_EQ(model_.Block(0).runCount, 1);
  EXPECT_EQ(tables_.Key(model_.Block(0).runs.Find(0)->font), 0x0C00);
  EXPECT_STREQ(model_.Block(0).text, "a bcd");
}

TEST_F(PageModelTest, FewerParagraphsLeaveLaterBlocksAlone) {
  Build({{"one", {}, {}}, {"two", {}, {}}, {"three", {}, {}}});
  EXPECT_EQ(model_.count(), 3);
  Build({{"four", {}, {}}});
  EXPECT_EQ(model_.count(), 1);
  EXPECT_STREQ(model_.Block(0).text, "four");
  // Shrinking the count leaves block 2's text in place, but a cursor checks the paragraph against
  // count() and rejects it.
  EXPECT_STREQ(model_.Block(2).text, "three");
  EXPECT_EQ(TextCursor(&model_, 2, 0).paragraph(), -1);
  Build({});
  EXPECT_EQ(model_.count(), 0);
}

TEST_F(PageModelTest, NullTextIsAnEmptyParagraph) {
  std::vector<ParagraphSource> topic(1);
  topic[0].text = nullptr;
  topic[0].length = 7;  // a reader's null text whatever its length
  topic[0].tags = {Tag(3, 0, 5)};
  model_.BuildFromParagraphs(topic);
  // Null text gives length 0 and drops the tags, so there is no run and a cursor at 0 is already
  // at the end.
  EXPECT_EQ(model_.Block(0).length, 0);
  EXPECT_EQ(model_.Block(0).runCount, 0);
  EXPECT_TRUE(TextCursor(&model_, 0, 0).AtEnd());
}

// The runs agree with the style rules evaluated character by character:
// each character's own StyleAt walk gives its run's font, colour, link and
// image, and the incremental walker answers as StyleAt does.
TEST(StyleAtProperty, RunsAgreeWithTheWalkAtEveryCharacter) {
  std::mt19937 rng(20261217);
  auto pick = [&](int n) { return static_cast<int32_t>(rng() % static_cast<unsigned>(n)); };
  for (int iteration = 0; iteration < 3000; ++iteration) {
    FakeFontFactory fonts;
    StyleTables tables(&fonts);
    PageModel model(tables);
    int32_t length = pick(61);
    std::string text;
    for (int32_t i = 0; i < length; ++i) text += "ab \t\ncd"[pick(7)];
    std::vector<TagValues> tags;
    int ntags = pick(12);
    for (int i = 0; i < ntags; ++i) {
      // Positions mix negatives, values from 0x80000000 upwards that are negative as int32,
      // positions past the text, and in-range ones (five chances in eight).
      auto position = [&]() -> int32_t {
        switch (pick(8)) {
          case 0: return -1 - pick(5);
          case 1: return static_cast<int32_t>(0x80000000u + rng() % 16);
          case 2: return length + pick(5);
          default: return pick(length + 1);
        }
      };
      int32_t type = pick(36);
      int32_t value = (type == 1 && pick(4) == 0) ? -1 : pick(9);
      tags.push_back(Tag(type, position(), position(), value));
    }
    PageBuilder builder;
    builder.Build(model, {{text, tags, {}}});
    // The same lists, filed independently of the build.
    StyleLists lists;
    // Each copy's end is cut to the text length before filing, while its start stays as generated.
    for (TagValues t : tags) {
      t.end = std::min(t.end, length);
      AddTagEntries(tables, lists, t);
    }
    const TextBlock& b = model.Block(0);
    int32_t expectStart = 0;
    StyleWalker walker(lists);
    // Runs must follow one another from 0 with no gap and no empty run, and the last must end at
    // the length, as checked after the loop.
    for (int32_t r = 0; r < b.runCount; ++r) {
      const StyleRun& run = *b.runs.Find(r);
      ASSERT_EQ(run.start, expectStart) << "iteration " << iteration;
      ASSERT_GT(run.end, run.start);
      for (int32_t c = run.start; c < run.end; ++c) {
        TextStyle s = StyleAt(tables, lists, c);
        // The walker is asked at increasing positions across all runs and must give StyleAt's
        // answer, next included.
        TextStyle w = walker.At(tables, c);
        ASSERT_EQ(w.next, s.next) << "iteration " << iteration << " char " << c;
        ASSERT_EQ(tables.Key(run.font), MakeFontKey(s.face, s.size, s.bold, s.italic, s.underline))
            << "iteration " << iteration << " char " << c;
        ASSERT_EQ(run.color, s.color);
        ASSERT_EQ(run.link, s.link);
        ASSERT_EQ(run.image, s.image);
        ASSERT_EQ(MakeFontKey(w.face, w.size, w.bold, w.italic, w.underline),
                  MakeFontKey(s.face, s.size, s.bold, s.italic, s.underline));
        ASSERT_EQ(w.color, s.color);
        ASSERT_EQ(w.link, s.link);
        ASSERT_EQ(w.image, s.image);
      }
      expectStart = run.end;
    }
    ASSERT_EQ(expectStart, length) << "iteration " << iteration;
  }
}

}  // namespace
