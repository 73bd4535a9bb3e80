// A topic read from a help file becomes a page.
#include <gtest/gtest.h>

#include "help/help_file.h"
#include "help/page_model.h"
#include "tests/support/help/vlh_writer.h"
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

}  // namespace
