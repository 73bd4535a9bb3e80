/*
 * Checks the accelerator matcher and the menu template validator on static tables that end at a
 * sentinel entry. matchAccelerator returns the index of the first entry whose key matches and
 * whose required modifiers are all held. An entry needing more modifiers must therefore come
 * before its subset. menuTemplateWellFormed requires known kinds, popups balanced by end-popups
 * and a final end marker.
 */
#include "winframe/resource_records.h"

#include <gtest/gtest.h>

namespace {

// The shape of a program's table: the same key with and without Shift.
const AcceleratorTable kTable[] = {
    {0, 66, "s", kAccelFromText, kAccelAlt | kAccelShift},
    {0, 66, "s", kAccelFromText, kAccelAlt},
    {0, 62, "p", kAccelFromText, kAccelAlt | kAccelShift},
    {0, 62, "p", kAccelFromText, kAccelAlt},
    {0, 9, "x", kAccelFromText, kAccelControl},
    {'q', 7, nullptr, 1, 0},  // by key code
    {0, 0, nullptr, kAccelEnd, 0},
    {0, 99, "z", kAccelFromText, 0},  // beyond the end: never matched
};

}  // namespace

TEST(Accelerators, FirstEntryWhoseModifiersArePressedWins) {
  struct Case {
    const char* name;
    int key;
    int32_t mods;
    int index;
  } cases[] = {
      {"Alt+S", 's', kAccelAlt, 1},
      {"Alt+Shift+S", 's', kAccelAlt | kAccelShift, 0},
      {"upper-case key is the same key", 'S', kAccelAlt | kAccelShift, 0},
      {"Ctrl+Alt+S carries Alt", 's', kAccelAlt | kAccelControl, 1},
      {"plain S", 's', 0, -1},
      {"Shift+S without Alt", 's', kAccelShift, -1},
      {"Alt+P", 'p', kAccelAlt, 3},
      {"Ctrl+X", 'x', kAccelControl, 4},
      {"Alt+X lacks Control", 'x', kAccelAlt, -1},
      {"key code entry", 'q', 0, 5},
      {"entries after the end are not read", 'z', 0, -1},
  };
  // Alt+Shift+S stops at entry 0, while Alt+S skips entry 0 because Shift is not held. Extra held
  // modifiers such as Control do not prevent a match, and the letter matches in either case.
  for (const Case& c : cases) EXPECT_EQ(matchAccelerator(kTable, c.key, c.mods), c.index) << c.name;
  // A null table matches nothing.
  EXPECT_EQ(matchAccelerator(nullptr, 's', kAccelAlt), -1);
}

TEST(MenuTemplates, NestingIsChecked) {
  const MenuTemplate good[] = {{-1, "&File", kMenuPopup, 0},  {60, "&Open", kMenuItem, 0},
                               {0, nullptr, kMenuSeparator, 0}, {61, "&Exit", kMenuItem, 0},
                               {0, nullptr, kMenuEndPopup, 0}, {-1, "&Move", kMenuPopup, 0},
                               {64, "&Back\tAlt+B", kMenuItem, kMenuDisabled}, {0, nullptr, kMenuEndPopup, 0},
                               {0, nullptr, kMenuEnd, 0}};
  const MenuTemplate unclosed[] = {{-1, "&File", kMenuPopup, 0}, {60, "&Open", kMenuItem, 0},
                                   {0, nullptr, kMenuEnd, 0}};
  // An end-popup with no open popup is refused, just as a popup still open at the end is.
  const MenuTemplate extraEnd[] = {{0, nullptr, kMenuEndPopup, 0}, {0, nullptr, kMenuEnd, 0}};
  // The kind value here is none of the menu kinds.
  const MenuTemplate badKind[] = {{1, "x", 9, 0}, {0, nullptr, kMenuEnd, 0}};
  EXPECT_TRUE(menuTemplateWellFormed(good));
  EXPECT_FALSE(menuTemplateWellFormed(unclosed));
  EXPECT_FALSE(menuTemplateWellFormed(extraEnd));
  EXPECT_FALSE(menuTemplateWellFormed(badKind));
  EXPECT_FALSE(menuTemplateWellFormed(nullptr));
}
