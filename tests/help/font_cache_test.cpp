/*
 * Checks that StyleTables builds one cached font per distinct font key while a page is built,
 * using a fake factory that records each request, measurement and destruction. Each PageModel,
 * copies included, counts as a holder of the tables. The cache lives while a holder exists, and
 * its fonts are destroyed when the last holder goes, while face-name indexes persist. The tests
 * also cover the default font kept outside the cache, the fallback once the cache is full, and the
 * refusal to change factories under cached fonts.
 */
#include "help/font_cache.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/helppages/fake_page_fonts.h"
#include "tests/support/helppages/page_builder.h"

namespace {

// Lists the cache's keys in index order, so position i holds the key of font i.
std::vector<int32_t> Keys(const StyleTables& t) {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < t.FontCount(); ++i) keys.push_back(t.Key(i));
  return keys;
}

TEST(FontCache, PagesCreateOneFontPerKey) {
  struct Case {
    const char* name;
    std::vector<TestParagraph> page;
    std::vector<int32_t> keys;
  };
  // Tag type 1 with a value gives the underlined 12-point key 0x40C00, type 8 the bold 22-point
  // key 0x11600, and type 3 the bold key 0x10C00; a key seen again reuses its entry, and a page
  // without paragraphs seeds nothing.
  const Case cases[] = {
      {"only a link", {{"see the index", {Tag(1, 4, 13, 2)}, {}}}, {0x0C00, 0x40C00}},
      {"a heading", {{"Sending a fax", {Tag(8, 0, 13)}, {}}}, {0x0C00, 0x11600}},
      {"keys repeat across paragraphs",
       {{"a b", {Tag(3, 0, 1)}, {}}, {"c d", {Tag(3, 2, 3), Tag(1, 0, 1, 4)}, {}}},
       {0x0C00, 0x10C00, 0x40C00}},  // entry 0 is seeded before the first (bold) run
      {"no paragraphs", {}, {}},
  };
  for (const Case& c : cases) {
    FakeFontFactory fonts;
    StyleTables tables(&fonts);
    PageModel model(tables);
    PageBuilder builder;
    builder.Build(model, c.page);
    std::vector<int32_t> keys = Keys(tables);
    EXPECT_EQ(keys, c.keys) << c.name;
    // One factory call per cache entry: no key is created twice.
    EXPECT_EQ(fonts.created, tables.FontCount()) << c.name;
  }
}

TEST(FontCache, FontsAreMadeFromTheirKeys) {
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageModel model(tables);
  PageBuilder builder;
  builder.Build(model, {{"x y", {Tag(1, 0, 1, 9), Tag(26, 2, 3)}, {}}});
  ASSERT_EQ(fonts.requests.size(), 3u);
  // The first request is the seeded default; the link's request differs only in the last field, 2
  // for underline, and tag type 26 asks for Courier New at weight 700.
  EXPECT_EQ(fonts.requests[0], (FontRequest{"Times New Roman", 120, 400, 0, 2, 0}));
  EXPECT_EQ(fonts.requests[1], (FontRequest{"Times New Roman", 120, 400, 0, 2, 2}));
  EXPECT_EQ(fonts.requests[2], (FontRequest{"Courier New", 120, 700, 0, 2, 0}));
}

TEST(FontCache, EveryBuildMeasuresEveryFont) {
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageModel model(tables);
  PageBuilder builder;
  builder.Build(model, {{"x y", {Tag(3, 0, 1)}, {}}});
  // Each Build measures every cached font, not only those the new page uses: the second page has
  // no tags, yet the count rises by the two fonts already cached.
  EXPECT_EQ(fonts.measured, 2);
  builder.Build(model, {{"x y", {}, {}}});
  EXPECT_EQ(fonts.measured, 4);
  ASSERT_NE(tables.Metrics(1), nullptr);
  EXPECT_EQ(tables.Metrics(0)->height, 15);
  EXPECT_EQ(tables.Metrics(1)->aveCharWidth, 8);  // bold: one pixel wider
  EXPECT_EQ(tables.Metrics(2), nullptr);
}

TEST(FontCache, HolderLifecycle) {
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageBuilder builder;
  {
    auto first = std::make_unique<PageModel>(tables);
    builder.Build(*first, {{"some text", {Tag(6, 0, 4)}, {}}});
    // Face indexes come from a name table that outlives the font cache, as the rebuild below
    // shows.
    int32_t courier = tables.FaceIndex("Courier New");
    auto second = std::make_unique<PageModel>(tables);
    EXPECT_EQ(tables.Holders(), 2);
    first.reset();
    EXPECT_EQ(tables.FontCount(), 2);  // still held by the second model
    EXPECT_EQ(fonts.destroyed, 0);
    second.reset();
    EXPECT_EQ(tables.Holders(), 0);
    // Releasing the last holder drops the cache and destroys every font that was created.
    EXPECT_FALSE(tables.HasFontCache());
    EXPECT_EQ(tables.FontCount(), 0);
    EXPECT_EQ(fonts.destroyed, fonts.created);

    PageModel third(tables);
    builder.Build(third, {{"more", {Tag(6, 0, 2)}, {}}});
    EXPECT_EQ(Keys(tables), (std::vector<int32_t>{0x0C00, 0x0C00 | courier}));
    EXPECT_EQ(tables.FaceIndex("Courier New"), courier);
  }
  EXPECT_EQ(fonts.destroyed, fonts.created);
  // A release without an acquire is ignored rather than going below zero.
  tables.ReleaseStyleTables();
  EXPECT_EQ(tables.Holders(), 0);
  PageModel again(tables);
  EXPECT_EQ(tables.Holders(), 1);
}

TEST(FontCache, CopiedModelsHoldTheTablesToo) {
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageBuilder builder;
  auto a = std::make_unique<PageModel>(tables);
  builder.Build(*a, {{"alpha", {}, {}}, {"beta", {}, {}}});
  auto b = std::make_unique<PageModel>(*a);
  EXPECT_EQ(tables.Holders(), 2);
  EXPECT_EQ(b->count(), 2);
  EXPECT_EQ(b->Block(1).text, a->Block(1).text);
  PageModel c(tables);
  // Copy construction and copy assignment each add a holder, while self-assignment leaves the
  // count at three.
  c = *b;
  c = c;
  EXPECT_EQ(tables.Holders(), 3);
  EXPECT_EQ(c.count(), 2);
  a.reset();
  b.reset();
  // Model c still holds the tables, so the cache keeps its seeded font.
  EXPECT_EQ(tables.FontCount(), 1);
}

TEST(FontCache, ATopicWithoutParagraphsLeavesNoFontButADefaultExists) {
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageModel model(tables);
  PageBuilder builder;
  builder.Build(model, {});
  EXPECT_EQ(tables.FontCount(), 0);
  EXPECT_EQ(tables.Font(0), nullptr);
  EXPECT_EQ(tables.Key(0), -1);
  const PageFont* stock = tables.DefaultFont();
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(tables.DefaultMetrics().height, 15);
  // An index past the cache gives the default font, which is made outside the cache from the same
  // request as the seed.
  EXPECT_EQ(tables.FontOrDefault(5), stock);
  EXPECT_EQ(fonts.requests.back(), (FontRequest{"Times New Roman", 120, 400, 0, 2, 0}));
}

TEST(FontCache, FullCacheStoresNothingMore) {
  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageModel model(tables);
  // Seeding puts 0x0C00 at entry 0, so keys[0] finds it and adds nothing.
  tables.SeedDefaultFont();
  // 4 faces x 4 sizes x 8 style combinations: 128 keys.
  std::vector<int32_t> keys;
  for (int face = 0; face < 4; ++face)
    for (int size : {12, 16, 18, 22})
      for (int style = 0; style < 8; ++style)
        keys.push_back(MakeFontKey(face, size, style & 1, style & 2, style & 4));
  std::vector<int32_t> index;
  for (int32_t k : keys) index.push_back(tables.FontIndexForKey(k));
  EXPECT_EQ(tables.FontCount(), kFontCacheSize);
  EXPECT_EQ(fonts.created, kFontCacheSize);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    int32_t got = tables.Key(index[i]);
    // Keys up to the 99th, the seed among them, are each found as stored.
    if (i < 99) {
      EXPECT_EQ(got, keys[i]);
    } else {
      // Past the limit: a font of the same face and size, else font 0.
      EXPECT_TRUE((got & 0xFFFF) == (keys[i] & 0xFFFF) || index[i] == 0) << std::hex << keys[i];
    }
  }
  // Face 3 at size 22 never got a font: its keys fall back to font 0.
  EXPECT_EQ(tables.FontIndexForKey(MakeFontKey(3, 22, true, true, true)), 0);
  EXPECT_EQ(tables.FontCount(), kFontCacheSize);
}

TEST(FontCache, FactoryCannotChangeUnderCachedFonts) {
  FakeFontFactory a, b;
  StyleTables tables(&a);
  {
    PageModel model(tables);
    tables.SeedDefaultFont();
    // A change is refused while a holder and a cached font exist and accepted once the model is
    // gone; the next seed then calls the new factory.
    EXPECT_FALSE(tables.SetFontFactory(&b));
  }
  EXPECT_TRUE(tables.SetFontFactory(&b));
  PageModel model(tables);
  tables.SeedDefaultFont();
  EXPECT_EQ(b.created, 1);
}

}  // namespace
