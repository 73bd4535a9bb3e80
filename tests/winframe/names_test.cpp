/*
 * Unit checks for small text and lookup helpers. They cover joining command-line arguments,
 * mapping face names to X font families and XLFD patterns, and picking the nearest listed pixel
 * size. They also cover average character width, ampersand mnemonics with their Alt-key lookup,
 * resource lookup through an installable callback, and zString formatting and conversion.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "winframe/command_line.h"
#include "winframe/font_names.h"
#include "winframe/push_button.h"
#include "winframe/resources.h"
#include "winframe/zstring.h"

TEST(JoinArguments, SingleBlanksBetweenArgumentsAfterTheProgramName) {
  struct Case {
    std::vector<const char*> argv;
    const char* joined;
  } cases[] = {
      {{"txwatch"}, ""},
      {{"txwatch", "/srv/vl/send/status/job1"}, "/srv/vl/send/status/job1"},
      {{"txwatch", "-display", ":0", "/x"}, "-display :0 /x"},
      {{"lumid", "my", "help file.vlh"}, "my help file.vlh"},
      {{"lumid", "", "a"}, " a"},
  };
  // argv[0] is dropped, and an empty argument still adds its separating blank, which is why the
  // last case starts with a space.
  for (const Case& c : cases)
    EXPECT_EQ(joinArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.joined);
}

TEST(FontNames, FaceToFamilyAndXlfd) {
  EXPECT_EQ(xFamilyForFace("Times New Roman"), "times");
  EXPECT_EQ(xFamilyForFace("Arial"), "helvetica");
  EXPECT_EQ(xFamilyForFace("Helv"), "helvetica");
  EXPECT_EQ(xFamilyForFace("Courier New"), "courier");
  EXPECT_EQ(xFamilyForFace("Modern"), "courier");
  // A bold request gives the bold weight and anything else gives medium, the slant letter passes
  // through unchanged, and a size of 0 becomes a wildcard.
  EXPECT_EQ(xlfdPattern("times", 17, true, "i"), "-*-times-bold-i-normal--17-*-*-*-*-*-iso8859-1");
  EXPECT_EQ(xlfdPattern("courier", 0, false, "r"), "-*-courier-medium-r-normal--*-*-*-*-*-*-iso8859-1");
}

TEST(FontNames, NearestPixelSize) {
  std::vector<std::string> names = {
      "-adobe-times-medium-r-normal--10-100-75-75-p-54-iso8859-1",
      "-adobe-times-medium-r-normal--14-140-75-75-p-74-iso8859-1",
      "-adobe-times-medium-r-normal--18-180-75-75-p-94-iso8859-1",
      "-adobe-times-medium-r-normal--0-0-75-75-p-0-iso8859-1",  // scalable: no size
      "not an xlfd",
  };
  struct Case {
    int want;
    int got;
  } cases[] = {{14, 14}, {13, 14}, {12, 10}, {16, 14}, {17, 18}, {40, 18}, {1, 10}};
  // Ties go to the smaller size: 12 is 2 from both 10 and 14 and gets 10, and 16 gets 14. The
  // scalable size-0 name and the line that is not an XLFD are never chosen, so wanting 1 gets 10.
  for (const Case& c : cases) EXPECT_EQ(xlfdPixelSize(nearestXlfd(names, c.want)), c.got) << c.want;
  // A list with no parsable name yields no match.
  EXPECT_EQ(nearestXlfd({"bad"}, 12), "");
}

TEST(FontNames, AverageWidth) {
  EXPECT_EQ(averageCharWidth(60, {1, 2, 3}, 9), 6);    // the property wins (tenths)
  EXPECT_EQ(averageCharWidth(55, {}, 9), 6);           // rounded
  EXPECT_EQ(averageCharWidth(0, {4, 6, 0, 8}, 9), 6);  // mean of the non-empty glyphs
  // With a negative property and no glyph widths, the last argument is used as is.
  EXPECT_EQ(averageCharWidth(-1, {}, 9), 9);
}

TEST(Mnemonic, AmpersandMarksTheKey) {
  struct Case {
    const char* label;
    const char* text;
    char mnemonic;
  } cases[] = {{"QUIT", "QUIT", 0}, {"&Contents", "Contents", 'C'}, {"C&ontents", "Contents", 'o'},
               {"Show &All", "Show All", 'A'}, {"A&&B", "A&B", 0}, {"end&", "end", 0}, {"", "", 0}};
  // A doubled ampersand stands for one literal ampersand with no mnemonic, and a trailing
  // ampersand is dropped.
  for (const Case& c : cases) {
    MnemonicLabel m = splitMnemonic(c.label);
    EXPECT_EQ(m.text, c.text) << c.label;
    EXPECT_EQ(m.mnemonic, c.mnemonic) << c.label;
  }
}

TEST(Mnemonic, AltAndTheLetterChooseTheButton) {
  const std::vector<MnemonicKey> keys = {{'G', 1}, {'A', 23}, {'C', 2}};
  struct Case {
    unsigned long keysym;
    bool alt;
    int command;
  } cases[] = {{'g', true, 1}, {'G', true, 1}, {'a', true, 23}, {'c', true, 2},
               {'g', false, -1}, {'x', true, -1}, {0xFF0D, true, -1}};
  // The letter matches regardless of case and only with Alt held. Keys outside the table, and any
  // key without Alt, give -1.
  for (const Case& c : cases) EXPECT_EQ(mnemonicCommand(keys, c.keysym, c.alt), c.command) << c.keysym << c.alt;
  EXPECT_EQ(mnemonicCommand({}, 'g', true), -1);
}

namespace {
const char kHello[] = "hello";
// Answers only id 7 as a string or an icon, so other ids and kinds take the not-found paths.
const void* testLookup(unsigned id, int kind) {
  if (kind == kResString && id == 7) return kHello;
  if (kind == kResIcon && id == 7) return kHello;
  return nullptr;
}
}  // namespace

TEST(Resources, LookupByIdAndKind) {
  setResourceLookup(testLookup);
  EXPECT_EQ(loadStringResource(7), "hello");
  EXPECT_EQ(loadStringResource(8), "");
  EXPECT_EQ(findResource(7, kResIcon), kHello);
  EXPECT_EQ(findResource(7, kResCursor), nullptr);
  // Clearing the callback makes every lookup fail and leaves no callback installed for later
  // tests.
  setResourceLookup(nullptr);
  EXPECT_EQ(findResource(7, kResString), nullptr);
  EXPECT_EQ(loadStringResource(7), "");
}

TEST(ZString, FormatsAndConverts) {
  zString s = zString::format("%d:%s", 42, "x");
  EXPECT_EQ(s, "42:x");
  const char* c = static_cast<const char*>(s);
  EXPECT_STREQ(c, "42:x");
  // Only when asked: a pointer taken silently from a temporary dangles.
  static_assert(!std::is_convertible<zString, const char*>::value, "zString converts to const char* only when asked");
  // A null pointer builds an empty zString instead of failing.
  EXPECT_EQ(zString(static_cast<const char*>(nullptr)), "");
}
