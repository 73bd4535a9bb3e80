// A topic read from a help file becomes a page.
#include <gtest/gtest.h>

#include "help/help_file.h"
#include "help/layout_page.h"
#include "help/page_model.h"
#include "tests/support/address_space.h"
#include "tests/support/help/vlh_writer.h"
#include "tests/support/helppages/fake_page_display.h"
#include "tests/support/helppages/fake_page_fonts.h"
#include "tests/support/test_dir.h"

namespace {

TEST(PageModelFromHelpFile, TagsKeepTheirFileOrder) {
  // Bold over 10-14 stored before bold over 0-4: characters 0-4 stay plain,
  // which shows the page sees the tags in file order, not in the reader's
  // reversed list order.
  VlhParagraph first{"abcdefghijklmnopqrst", {}, {{10, 15, 3, 0}, {0, 5, 3, 0}}};
  VlhParagraph second{"line\none", {1, 0, 0, 0, 0, 0, 0, 1}, {{0, 4, 1, 42}}};
  VlhWriter writer;
  writer.addTopic(7, "Title", {first, second});
  TestDir dir;
  HelpFile file(dir.write("guide.vlh", writer.build()));
  ASSERT_EQ(file.IsGood(), 1);
  std::unique_ptr<HelpTopic> topic = file.LoadTopic(7);
  ASSERT_TRUE(topic);

  FakeFontFactory fonts;
  StyleTables tables(&fonts);
  PageModel model(tables);
  model.BuildPageModel(topic.get());
  ASSERT_EQ(model.count(), 2);
  const TextBlock& a = model.Block(0);
  ASSERT_EQ(a.runCount, 3);
  EXPECT_EQ(a.runs.Find(0)->end, 10);
  EXPECT_EQ(tables.Key(a.runs.Find(0)->font), 0x0C00);
  EXPECT_EQ(tables.Key(a.runs.Find(1)->font), 0x10C00);
  const TextBlock& b = model.Block(1);
  EXPECT_STREQ(b.text, "line one");
  EXPECT_EQ(b.text, topic->Paragraph(1)->Text());
  EXPECT_EQ(b.attributes[0], 1);
  EXPECT_EQ(b.attributes[7], 1);
  ASSERT_EQ(b.runCount, 2);
  EXPECT_EQ(b.runs.Find(0)->link, 42);
  EXPECT_TRUE(topic->Paragraph(0)->tags.empty());

  // The same topic again: its tags are gone, every paragraph is one run.
  model.BuildPageModel(topic.get());
  EXPECT_EQ(model.Block(0).runCount, 1);
  EXPECT_EQ(model.Block(1).runCount, 1);

  model.BuildPageModel(nullptr);
  EXPECT_EQ(model.count(), 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory that runs out while a page is built or laid out makes the page
// shorter; no exception leaves either. (The address sanitizer cannot run
// under an address space limit.)
TEST(PageModelFromHelpFile, OutOfMemoryShowsLessNotAnException) {
  // One paragraph of 2,000,000 links: 32 MB of tags in the file.
  VlhParagraph links{std::string(4000000, 'x'), {}, {}};
  for (std::uint32_t i = 0; i < 2000000; ++i) links.tags.push_back({2 * i, 2 * i + 1, 1, 5});
  VlhWriter writer;
  writer.addTopic(1, "Links", {VlhParagraph{"before", {}, {}}, links, VlhParagraph{"after", {}, {}}});
  writer.addTopic(2, "Small", {VlhParagraph{"small page", {}, {}}});
  TestDir dir;
  HelpFile file(dir.write("big.vlh", writer.build()));
  ASSERT_EQ(file.IsGood(), 1);
  std::unique_ptr<HelpTopic> big = file.LoadTopic(1);
  std::unique_ptr<HelpTopic> small = file.LoadTopic(2);
  ASSERT_TRUE(big && small);

  // Room for 24 MB more than is mapped now: less than the tags need.
  const int code = RunWithAddressSpaceRoom(24u << 20, [&] {
    FakeFontFactory fonts;
    StyleTables tables(&fonts);
    PageModel model(tables);
    model.BuildPageModel(big.get());
    if (model.count() > 3) return 2;
    FakePageDisplay display;
    PageLayout layout(&model);
    layout.LayoutPage(display, 400);
    // The page that could not be built whole leaves room for the next.
    model.BuildPageModel(small.get());
    if (model.count() != 1 || layout.LayoutPage(display, 400) <= 0) return 3;
    return 0;
  });
  EXPECT_EQ(code, 0) << "1: an exception, 2: more than the topic, 3: the next page not shown, -1: the child died";
}
#endif

}  // namespace
