/*
 * Tests of the windowing geometry: default frame placement from a random number, dialog-unit and
 * point-size conversion, side-by-side layout, centring with edge pull-back, extent clamping,
 * rectangle union and the stale area left after a scroll.
 */
#include "winframe/geometry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(DefaultFrameRect, HalfWideThirdHighInsideTopLeftQuarter) {
  struct Case {
    int w, h;
  } screens[] = {{1280, 1024}, {1024, 768}, {640, 480}, {3, 2}};
  const uint32_t randoms[] = {0u, 1u, 639u, 640u, 12345678u, 0xFFFFFFFFu};
  for (const Case& s : screens)
    for (uint32_t r : randoms) {
      zRect rc = defaultFrameRect(s.w, s.h, r);
      SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " random " << r);
      // A screen of 3 x 2 still gives a 1 x 1 frame, since 3 / 2 and 2 / 3 fall below 1.
      EXPECT_EQ(rc.width(), std::max(1, s.w / 2));
      EXPECT_EQ(rc.height(), std::max(1, s.h / 3));
      EXPECT_GE(rc.left, 0);
      EXPECT_LT(rc.left, std::max(1, s.w / 2));
      EXPECT_GE(rc.top, 0);
      EXPECT_LT(rc.top, std::max(1, s.h / 2));
    }
  // 1024 / 3 rounds down to 341.
  EXPECT_EQ(defaultFrameRect(1280, 1024, 0).height(), 341);
}

TEST(DefaultFrameRect, DifferentRandomsSpreadOverTheQuarter) {
  zRect a = defaultFrameRect(1280, 1024, 5);
  // The randoms differ by a multiple of 640, half the 1280-pixel width, so the left edge is the
  // same and only the top moves.
  zRect b = defaultFrameRect(1280, 1024, 5 + 640 * 7);
  EXPECT_EQ(a.left, b.left);
  EXPECT_NE(a.top, b.top);
}

TEST(DialogUnits, QuarterAverageWidthAndEighthHeight) {
  struct Case {
    int units, base, x, y;
  } cases[] = {
      {48, 6, 72, 36},   // 48 * 6 / 4, 48 * 6 / 8
      {36, 13, 117, 59}, // 117, 58.5 rounds up
      {1, 5, 1, 1},      // 1.25 -> 1, 0.625 -> 1
      {0, 9, 0, 0},
      {4, 7, 7, 4},      // exactly one average character wide
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dialogUnitsToPixelsX(c.units, c.base), c.x) << c.units << " " << c.base;
    EXPECT_EQ(dialogUnitsToPixelsY(c.units, c.base), c.y) << c.units << " " << c.base;
  }
  // With base 5 x 13: left 1 * 5 / 4 = 1.25 gives 1, top 1 * 13 / 8 = 1.625 gives 2, width 48 * 5
  // / 4 = 60, and height 36 * 13 / 8 = 58.5 gives 59.
  EXPECT_EQ(dialogRectToPixels(1, 1, 48, 36, 5, 13), (zRect{1, 2, 1 + 60, 2 + 59}));
}

TEST(PointTenths, ToPixelsAtScreenResolution) {
  struct Case {
    int tenths, dpi, pixels;
  } cases[] = {{120, 75, 13}, {120, 96, 16}, {80, 75, 8}, {220, 100, 31}, {0, 75, 0}};
  for (const Case& c : cases) EXPECT_EQ(pointTenthsToPixels(c.tenths, c.dpi), c.pixels) << c.tenths << "@" << c.dpi;
}

TEST(SideLayouts, PlacedInCreationOrderFromWhatIsLeft) {
  zRect client{0, 0, 400, 300};
  struct Case {
    const char* name;
    std::vector<SidePlacement> placements;
    std::vector<zRect> expected;
  } cases[] = {
      {"fill alone", {{kSideFill}}, {{0, 0, 400, 300}}},
      {"bar on top then fill", {{kSideTop, 29}, {kSideFill}}, {{0, 0, 400, 29}, {0, 29, 400, 300}}},
      {"margins then buttons side by side",
       {{kSideTop, 2}, {kSideLeft, 4}, {kSideLeft, 80, 24}, {kSideLeft, 80, 24}},
       {{0, 0, 400, 2}, {4 - 4, 2, 4, 300}, {4, 2, 84, 26}, {84, 2, 164, 26}}},
      {"strip larger than the rest is cut", {{kSideTop, 500}, {kSideFill}}, {{0, 0, 400, 300}, {0, 300, 400, 300}}},
      {"fill leaves nothing after it", {{kSideFill}, {kSideTop, 10}}, {{0, 0, 400, 300}, {0, 300, 400, 300}}},
  };
  for (const Case& c : cases) EXPECT_EQ(placeSideLayouts(client, c.placements), c.expected) << c.name;
}

TEST(CentredPosition, OnParentOnScreenAndPulledBack) {
  zRect parent{100, 100, 500, 400};
  zRect edge{900, 700, 1024, 768};
  struct Case {
    const char* name;
    const zRect* parent;
    int w, h, x, y;
  } cases[] = {
      {"on the screen", nullptr, 200, 100, 412, 334},
      {"on the parent", &parent, 200, 100, 200, 200},
      {"pulled back from the right and bottom edges", &edge, 300, 200, 724, 568},
      {"larger than the screen starts at 0", nullptr, 2000, 1000, 0, 0},
  };
  for (const Case& c : cases) {
    zPoint p = centredPosition(c.w, c.h, c.parent, 1024, 768);
    EXPECT_EQ(p.x, c.x) << c.name;
    EXPECT_EQ(p.y, c.y) << c.name;
  }
}

TEST(WindowExtent, ClampedToOnePixel) {
  EXPECT_EQ(clampWindowExtent(0), 1);
  EXPECT_EQ(clampWindowExtent(-40), 1);
  EXPECT_EQ(clampWindowExtent(7), 7);
}

TEST(UnionRect, EmptyRectanglesAddNothing) {
  struct Case {
    zRect a, b, expected;
  } cases[] = {
      {{0, 0, 10, 10}, {5, 5, 20, 8}, {0, 0, 20, 10}},
      {{}, {5, 5, 20, 8}, {5, 5, 20, 8}},
      {{3, 3, 4, 4}, {9, 9, 9, 30}, {3, 3, 4, 4}},  // the second has no width
      {{}, {}, {}},
  };
  // A rectangle with no width or no height adds nothing to the union, as the third case shows.
  for (const Case& c : cases) EXPECT_EQ(unionRect(c.a, c.b), c.expected);
}

TEST(StaleAfterScroll, CarriedWithTheContentsAndKeptOutside) {
  const zRect within{0, 0, 100, 200};
  struct Case {
    zRect stale;
    int dy;
    std::vector<zRect> expected;
  } cases[] = {
      {{}, -10, {}},                                           // nothing pending
      {{0, 190, 100, 200}, -10, {{0, 180, 100, 190}}},         // last strip, not yet painted, moves up
      {{0, 0, 100, 5}, -10, {}},                               // scrolled out entirely
      {{0, 0, 100, 15}, -10, {{0, 0, 100, 5}}},                // partly scrolled out
      {{10, 0, 20, 10}, 10, {{10, 10, 20, 20}}},               // moves down
      {{0, 195, 100, 200}, 10, {}},                            // pushed out at the bottom
      {{0, 0, 100, 200}, 250, {}},                             // no copy: all repainted anyway
      {{0, 190, 120, 210}, -10, {{0, 180, 100, 190}, {0, 190, 120, 210}}},  // reaches outside
  };
  for (const Case& c : cases) {
    std::vector<zRect> got = staleAfterScroll(c.stale, within, c.dy);
    ASSERT_EQ(got.size(), c.expected.size()) << c.stale.top << " by " << c.dy;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.expected[i]) << c.stale.top << " by " << c.dy;
  }
}
