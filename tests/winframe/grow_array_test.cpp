/*
 * Checks that zGrowArray holds nothing until it is first indexed, then grows in whole steps of its
 * step size until the index fits, fills new slots with the default value and keeps what was
 * already stored.
 */
#include "winframe/grow_array.h"

#include <gtest/gtest.h>

#include <string>

TEST(GrowArray, ExtendsOnAccessInStepsAndNeverShrinks) {
  zGrowArray<std::string> names(300, "");
  EXPECT_EQ(names.capacity(), 0u);
  names[0] = "Times New Roman";
  EXPECT_EQ(names.capacity(), 300u);
  EXPECT_EQ(names[299], "");
  EXPECT_EQ(names.capacity(), 300u);
  names[300] = "Arial";
  EXPECT_EQ(names.capacity(), 600u);
  EXPECT_EQ(names[0], "Times New Roman");
  EXPECT_EQ(names[300], "Arial");
  zGrowArray<int> ones(1, 7);
  EXPECT_EQ(ones[4], 7);
  // With a step of 1, index 4 grows the array to exactly 5 slots, and a later access inside them
  // leaves the capacity at 5.
  EXPECT_EQ(ones.capacity(), 5u);
  ones[2] = 1;
  EXPECT_EQ(ones.capacity(), 5u);
}
