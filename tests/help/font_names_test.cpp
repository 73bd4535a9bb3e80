/*
 * Checks that FontNameTable assigns face indexes in order of first request, matching names
 * case-sensitively, and that FaceName returns an empty string for any index outside the table
 * without adding an entry.
 */
#include "help/font_names.h"

#include <gtest/gtest.h>

namespace {

TEST(FontNameTable, IndexesInOrderOfFirstUseCaseSensitive) {
  FontNameTable t;
  EXPECT_EQ(t.FaceIndex("Times New Roman"), 0);
  EXPECT_EQ(t.FaceIndex("Times New Roman"), 0);
  EXPECT_EQ(t.count(), 1);
  EXPECT_EQ(t.FaceIndex("times new roman"), 1);
  EXPECT_EQ(t.FaceIndex("Courier New"), 2);
  EXPECT_EQ(t.FaceIndex("Times New Roman"), 0);
  EXPECT_EQ(t.count(), 3);
  EXPECT_EQ(t.FaceName(2), "Courier New");
}

TEST(FontNameTable, NamesOutsideTheTableAreEmptyAndAddNothing) {
  FontNameTable t;
  t.FaceIndex("Arial");
  EXPECT_EQ(t.FaceName(-1), "");
  EXPECT_EQ(t.FaceName(1), "");
  EXPECT_EQ(t.FaceName(500), "");
  EXPECT_EQ(t.count(), 1);
}

}  // namespace
