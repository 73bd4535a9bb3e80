/*
 * Checks ScrollState.apply, which moves the position by a line or a page, to an end or to a thumb
 * value, always clamped to the range. It returns whether the handler should run, which happens
 * only when the new position differs from the recorded previous one. motifValues turns the state
 * into a Motif scroll bar's minimum, maximum, value and slider size.
 */
#include "winframe/scroll_state.h"

#include <gtest/gtest.h>

TEST(ScrollState, ActionsMoveThePositionInsideTheRange) {
  struct Case {
    const char* name;
    int position;
    ScrollAction action;
    int thumb;
    int expected;
    bool handlerRuns;  // previous position is 5
  } cases[] = {
      {"line down", 5, kScrollLineDown, 0, 6, true},
      {"line up", 5, kScrollLineUp, 0, 4, true},
      {"line up at the top stays", 0, kScrollLineUp, 0, 0, true},
      {"page down", 5, kScrollPageDown, 0, 8, true},
      {"page down is cut at the maximum", 10, kScrollPageDown, 0, 12, true},
      {"page up is cut at the minimum", 2, kScrollPageUp, 0, 0, true},
      {"to the top", 7, kScrollToTop, 0, 0, true},
      {"to the bottom", 7, kScrollToBottom, 0, 12, true},
      {"thumb dragged", 0, kScrollThumbTrack, 9, 9, true},
      {"thumb beyond the range", 0, kScrollThumbPosition, 40, 12, true},
      {"back to the previous position: no handler", 4, kScrollLineDown, 0, 5, false},
      {"thumb released where it was: no handler", 5, kScrollThumbPosition, 5, 5, false},
  };
  // previous is fixed at 5, so each handler flag compares the result with 5 and not with the
  // starting position.
  for (const Case& c : cases) {
    ScrollState s;
    s.setRange(0, 12);
    s.pageIncrement = 3;
    s.position = c.position;
    s.previous = 5;
    EXPECT_EQ(s.apply(c.action, c.thumb), c.handlerRuns) << c.name;
    EXPECT_EQ(s.position, c.expected) << c.name;
  }
}

TEST(ScrollState, EmptyRangeAndMotifValues) {
  ScrollState s;
  s.setRange(0, 0);
  EXPECT_TRUE(s.empty());
  // An empty range has nowhere to move, so no handler runs.
  EXPECT_FALSE(s.apply(kScrollLineDown));
  MotifScrollValues v = s.motifValues();
  EXPECT_EQ(v.minimum, 0);
  EXPECT_EQ(v.sliderSize, 1);
  EXPECT_EQ(v.maximum, 1);  // Motif needs maximum above minimum
  s.setRange(0, 20);
  s.pageIncrement = 6;
  // 25 is clamped to the maximum of 20.
  s.setPosition(25);
  v = s.motifValues();
  EXPECT_EQ(v.value, 20);
  EXPECT_EQ(v.sliderSize, 6);
  EXPECT_EQ(v.maximum, 26);  // the value can reach max with the slider inside
  // A maximum below the minimum is raised to the minimum, and the position follows it down to 5.
  s.setRange(5, 2);
  EXPECT_EQ(s.max, 5);
  EXPECT_EQ(s.position, 5);
}
