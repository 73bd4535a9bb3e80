/*
 * Checks GrowableArray, which keeps slots of one default value. At(i) grows it on demand to the
 * larger of the current slots plus the increment and i + 1. Find(i) only looks, returning null
 * outside the stored slots. New slots read as the default and old values stay, while negative
 * indices never grow the array or keep a write.
 */
#include "help/page_growable_array.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GrowableArray, GrowsByIncrementOrToTheIndex) {
  struct Case {
    int increment;
    std::vector<int> touches;
    int slots;
  };
  const Case cases[] = {
      {100, {0}, 100},
      {100, {99}, 100},
      {100, {100}, 101},
      {100, {0, 100}, 200},
      {100, {0, 250}, 251},  // beyond one increment: exactly index + 1
      {15, {0, 14, 15}, 30},
      {1, {0, 1, 2}, 3},
      {1, {5}, 6},
  };
  // Traced with increment 100: touching 0 gives 100 slots, and then 100 gives 200. Touching 250
  // after 0 gives 251, because 251 is more than 200.
  for (const Case& c : cases) {
    GrowableArray<int> a(c.increment, -7);
    for (int i : c.touches) a.At(i);
    EXPECT_EQ(a.Slots(), c.slots) << "increment " << c.increment;
  }
}

TEST(GrowableArray, NewSlotsAreDefaultsAndOldValuesStay) {
  GrowableArray<int> a(2, -7);
  a.At(0) = 1;
  a.At(1) = 2;
  a.At(5);
  EXPECT_EQ(a.At(0), 1);
  EXPECT_EQ(a.At(1), 2);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(a.At(i), -7) << i;
}

TEST(GrowableArray, WritesThroughANegativeIndexNeverReachNewSlots) {
  GrowableArray<int> a(2, -7);
  a.At(-1) = 99;
  a.At(-5) = 98;
  // A write through a negative index lands where no slot is kept: Slots stays 0, and a later read
  // at -1 gives the default again.
  EXPECT_EQ(a.Slots(), 0);
  EXPECT_EQ(a.At(-1), -7);
  a.At(3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.At(i), -7) << i;
}

TEST(GrowableArray, UntouchedSlotsReadAsTheDefault) {
  GrowableArray<std::string> a(30, "empty");
  a.At(0) = "first";
  const GrowableArray<std::string>& c = a;
  EXPECT_EQ(c.Slots(), 30);
  ASSERT_NE(c.Find(29), nullptr);
  EXPECT_EQ(*c.Find(29), "empty");
  EXPECT_EQ(*c.Find(0), "first");
  a.At(12) = "twelve";
  EXPECT_EQ(*c.Find(11), "empty");
  EXPECT_EQ(*c.Find(12), "twelve");
  EXPECT_EQ(c.Find(30), nullptr);
  GrowableArray<std::string> copy(a);
  EXPECT_EQ(copy.Slots(), 30);
  EXPECT_EQ(*copy.Find(12), "twelve");
  EXPECT_EQ(copy.At(25), "empty");
}

TEST(GrowableArray, FindNeverGrows) {
  GrowableArray<int> a(10, 0);
  EXPECT_EQ(a.Find(0), nullptr);
  a.At(0) = 4;
  ASSERT_NE(a.Find(9), nullptr);
  EXPECT_EQ(*a.Find(0), 4);
  EXPECT_EQ(a.Find(10), nullptr);
  EXPECT_EQ(a.Find(-1), nullptr);
  EXPECT_EQ(a.Slots(), 10);
}

}  // namespace
