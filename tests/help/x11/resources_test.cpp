/*
 * Checks the resource table that lookupResource answers by id and kind: which pairs exist, the
 * exact bytes of its strings, the menu, accelerator and dialog templates, the fallback resource
 * lines, and the icon and cursor images. Each template is an array walked by pointer up to its end
 * marker, so these tests also check that every array is properly terminated. The icon and cursor
 * bytes are written to files and must decode as 32 x 32 images under ImageMagick's identify.
 */
#include "help/x11/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"
#include "winframe/resources.h"

namespace {

// One probe: whether lookupResource(id, kind) returns non-null must equal present.
struct LookupCase {
  unsigned id;
  int kind;
  bool present;
};

TEST(ResourcesTest, LookupHoldsExactlyTheTable) {
  // The absent cases sit next to present ones: ids 67 to 69 between 66 and 70, 2006, 9007 and 101,
  // and present ids asked for under another kind. A lookup that matched ranges or ignored the kind
  // would fail here.
  const LookupCase cases[] = {
      {1234, kResCursor, true},  {300, kResIcon, true},    {103, kResIcon, true},    {2005, kResMenu, true},
      {2000, kResDialog, true},  {100, kResDialog, true},  {62, kResString, true},   {66, kResString, true},
      {70, kResString, true},    {9006, kResAccelerators, true},
      {67, kResString, false},   {68, kResString, false},  {69, kResString, false},  {1234, kResIcon, false},
      {300, kResCursor, false},  {300, kResBitmap, false}, {300, kResRawData, false}, {2005, 7, false},
      {2006, kResMenu, false},   {101, kResDialog, false}, {9007, kResAccelerators, false},
  };
  for (const LookupCase& c : cases)
    EXPECT_EQ(lookupResource(c.id, c.kind) != nullptr, c.present) << "id " << c.id << " kind " << c.kind;
}

TEST(ResourcesTest, StringsAreByteExact) {
  // EXPECT_STREQ needs each string to be NUL-terminated text, not a counted buffer.
  const std::pair<unsigned, const char*> strings[] = {{62, "&Prev"}, {63, "&Next"},     {64, "&Back"},
                                                      {65, "&Contents"}, {66, "&Search"}, {70, "&Vostrel"}};
  for (const auto& s : strings)
    EXPECT_STREQ(static_cast<const char*>(lookupResource(s.first, kResString)), s.second);
}

TEST(ResourcesTest, MenuItemsInOrderWithBackDisabled) {
  const auto* m = static_cast<const MenuTemplate*>(lookupResource(2005, kResMenu));
  ASSERT_TRUE(m);
  std::string seen;
  int disabled = 0;
  // Popups are recorded with command id -1, as the expected string shows.
  for (; m->kind != kMenuEnd; ++m) {
    if (m->kind == kMenuItem || m->kind == kMenuPopup) seen += std::to_string(m->commandId) + ":" + m->label + "|";
    // Only the last entry whose flags equal kMenuDisabled exactly is kept, so any later disabled
    // item would replace 64.
    if (m->flags == kMenuDisabled) disabled = m->commandId;
  }
  EXPECT_EQ(seen,
            "-1:&File|60:&Open|61:&Exit|-1:&Move|62:&Previous Page\tAlt+P|63:&Next Page\tAlt+N|"
            "64:&Back\tAlt+B|65:C&ontents\tAlt+C|-1:&Search|66:&Find Topic\tAlt+S|-1:&Help|110:&About|");
  EXPECT_EQ(disabled, 64);
}

TEST(ResourcesTest, AcceleratorTable) {
  const auto* t = static_cast<const AcceleratorTable*>(lookupResource(9006, kResAccelerators));
  ASSERT_TRUE(t);
  std::string seen;
  // Every entry takes its key from keyText with keyCode 0, and each letter appears twice, with
  // modifiers 12 and 4.
  for (; t->kind != kAccelEnd; ++t) {
    EXPECT_EQ(t->kind, kAccelFromText);
    EXPECT_EQ(t->keyCode, 0);
    seen += std::string(t->keyText) + ":" + std::to_string(t->commandId) + ":" + std::to_string(t->modifiers) + " ";
  }
  EXPECT_EQ(seen, "s:66:12 s:66:4 p:62:12 p:62:4 n:63:12 n:63:4 b:64:12 b:64:4 c:65:12 c:65:4 ");
}

TEST(ResourcesTest, SearchDialogTemplate) {
  const auto* d = static_cast<const DialogTemplate*>(lookupResource(2000, kResDialog));
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->title, "Search");
  EXPECT_STREQ(d->fontFace, "Helv");
  EXPECT_EQ(d->pointSize, 8);
  EXPECT_EQ(d->style, 0x90C80080u);
  EXPECT_EQ(d->width, 188);
  EXPECT_EQ(d->height, 170);
  const char* texts[] = {nullptr, nullptr, "&Go", "Show &All", "&Cancel",
                         "Type a word or series of words in the edit line.",
                         "Then select a topic from the list box.", "Then choose Go."};
  const int ids[] = {40, 22, 1, 23, 2, -1, -1, -1};
  int n = 0;
  // The controls end at an entry whose classNumber is zero and className is null. ASSERT_LT stops
  // the walk before ids and texts are read past their eight entries.
  for (const ControlTemplate* c = d->controls; c->classNumber || c->className; ++c, ++n) {
    ASSERT_LT(n, 8);
    EXPECT_EQ(c->id, ids[n]);
    // The first two controls (ids 40 and 22) carry no text to compare.
    if (texts[n]) {
      EXPECT_STREQ(c->text, texts[n]);
    }
  }
  EXPECT_EQ(n, 8);
}

TEST(ResourcesTest, FallbackLines) {
  int n = 0;
  while (FallbackResources[n]) ++n;
  ASSERT_EQ(n, kFallbackResourceCount);
  EXPECT_STREQ(FallbackResources[0], "Lumid*fontList: -adobe-courier-bold-o-normal--17-120-100-100-m-100-iso8859-1");
  EXPECT_STREQ(FallbackResources[1], "Lumid*background: #C0C0C0");
  EXPECT_STREQ(FallbackResources[2], "Lumid*foreground: black");
  EXPECT_STREQ(FallbackResources[39], "Lumid*XmDrawingArea*XmBulletinBoard*XmText.background: green");
  EXPECT_STREQ(FallbackResources[55], "Lumid*XmFileSelectionBox*XmList.foreground: black");
  for (int i = 1; i < n; ++i) {
    EXPECT_EQ(std::strncmp(FallbackResources[i], "Lumid*", 6), 0) << i;
    // Background and foreground lines alternate, except after the green line.
    bool background = std::strstr(FallbackResources[i], "background: ") != nullptr;
    // Parity flips after index 39. Example: 39 is odd and a background line, 40 is even and also a
    // background line, and 55 is odd and a foreground line, as checked above.
    EXPECT_EQ(background, i <= 39 ? i % 2 == 1 : i % 2 == 0) << FallbackResources[i];
  }
}

// ImageMagick reads the icon and the cursor as 32 x 32 images.
TEST(ResourcesTest, IconAndCursorImagesDecodeElsewhere) {
  TestDir dir;
  const auto* icon = static_cast<const unsigned char*>(lookupResource(300, kResIcon));
  const auto* cursor = static_cast<const unsigned char*>(lookupResource(1234, kResCursor));
  // Icon ids 300 and 103 must share one image.
  EXPECT_EQ(icon, lookupResource(103, kResIcon));
  dir.write("i.ico", std::string(reinterpret_cast<const char*>(icon), kIconImageSize));
  dir.write("c.cur", std::string(reinterpret_cast<const char*>(cursor), kCursorImageSize));
  // In the ICO and CUR header, the word at byte 2 is the type: 1 for an icon, 2 for a cursor.
  EXPECT_EQ(cursor[2], 2);
  EXPECT_EQ(cursor[10] | cursor[11] | cursor[12] | cursor[13], 0);  // hot spot (0, 0)
  EXPECT_EQ(icon[2], 1);
  std::string iconInfo, cursorInfo;
  EXPECT_EQ(runCommand("/usr/bin/identify -format '%w %h\\n' '" + dir.file("i.ico") + "' 2>&1", &iconInfo), 0);
  // The CUR: prefix makes identify read the file as a cursor. With 2>&1, any warning joins the
  // output and breaks the exact match.
  EXPECT_EQ(runCommand("/usr/bin/identify -format '%w %h\\n' 'CUR:" + dir.file("c.cur") + "' 2>&1", &cursorInfo), 0);
  EXPECT_EQ(iconInfo, "32 32\n");
  EXPECT_EQ(cursorInfo, "32 32\n");
}

}  // namespace
