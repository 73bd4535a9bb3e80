// The button bar of a standalone lumid on the screen this test runs on: the
// frame's place, the bar's height, the five buttons' places and sizes and
// their font follow the screen width. CTest runs this on private servers
// of 640 x 480, 800 x 600 and 1024 x 768 as well as with the other X tests.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "help/button_bar_layout.h"
#include "help/help_frame_geometry.h"
#include "tests/support/help_viewer/viewer_fixture.h"
#include "tests/support/help_viewer/viewer_panes.h"

namespace {

// The sizes by screen width as the viewer's documentation gives them.
struct BarRow {
  int maxWidth;  // the row holds for screens up to this width
  int buttonWidth, buttonHeight, barHeight;
  const char* font;  // the buttons' font, or null for the default control font
};
const BarRow kBarRows[] = {
    {699, 52, 18, 23, "-adobe-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1"},
    {899, 62, 20, 25, "-adobe-helvetica-medium-r-normal--14-*-*-*-*-*-iso8859-1"},
    {INT_MAX, 80, 24, 29, nullptr},
};

// Where the frame opens on the screens CTest gives this test.
struct FrameRow {
  int screenWidth, screenHeight;
  int x, y, width, height;
};
const FrameRow kFrameRows[] = {
    {640, 480, 320, 30, 288, 360},
    {800, 600, 400, 38, 360, 450},
    {1024, 768, 512, 48, 461, 576},
    {1280, 1024, 640, 64, 576, 768},
};

class ButtonBarX11 : public StandaloneX11 {};

TEST_F(ButtonBarX11, FramePlaceAndButtonsFollowTheScreenWidth) {
  Display* d = client_.display();
  const int sw = DisplayWidth(d, DefaultScreen(d));
  const int sh = DisplayHeight(d, DefaultScreen(d));
  const BarRow* row = nullptr;
  for (const BarRow& r : kBarRows)
    if (!row && sw <= r.maxWidth) row = &r;
  ASSERT_NE(row, nullptr);
  const ButtonBarSizes sizes = ButtonBarSizesFor(sw);
  EXPECT_EQ(sizes.buttonWidth, row->buttonWidth);
  EXPECT_EQ(sizes.buttonHeight, row->buttonHeight);
  EXPECT_EQ(sizes.barHeight, row->barHeight);
  EXPECT_EQ(sizes.fontHeight != 0, row->font != nullptr);

  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();

  FrameGeometry expected = HelpFrameGeometry(sw, sh);
  for (const FrameRow& f : kFrameRows)
    if (f.screenWidth == sw && f.screenHeight == sh) expected = FrameGeometry{f.x, f.y, f.width, f.height};
  EXPECT_EQ(client_.geometry(w), (std::vector<int>{expected.x, expected.y, expected.width, expected.height}));

  ViewerPanes panes;
  ASSERT_TRUE(HelpServerClient::waitFor([&] {
    panes = FindViewerPanes(d, w);
    return panes.buttons.size() == 5;
  })) << "no button bar in the window tree";
  EXPECT_EQ(panes.bar.height, row->barHeight);
  EXPECT_EQ(panes.bar.width, expected.width);  // a strip across the whole frame
  for (int i = 0; i < 5; ++i) {
    const PaneGeometry& b = panes.buttons[static_cast<size_t>(i)];
    EXPECT_EQ(b.x, 4 + i * row->buttonWidth) << "button " << i;
    EXPECT_EQ(b.y, 2) << "button " << i;
    EXPECT_EQ(b.width, row->buttonWidth) << "button " << i;
    EXPECT_EQ(b.height, row->buttonHeight) << "button " << i;
  }

  // Grey, with a black line along its bottom row; nothing right of the buttons.
  WindowPixels bar;
  ASSERT_TRUE(HelpServerClient::waitFor([&] {
    bar = CaptureWindow(d, panes.bar.window);
    return !bar.empty() && bar.at(0, bar.height - 1) == 0 && bar.at(bar.width - 1, bar.height - 1) == 0;
  })) << "the bar's bottom line is not painted";
  for (int x = 0; x < bar.width; ++x) EXPECT_EQ(bar.at(x, bar.height - 1), 0u) << "bottom row, x " << x;
  for (int y = 0; y < bar.height - 1; ++y) {
    for (int x = 4 + 5 * row->buttonWidth; x < bar.width; ++x)
      ASSERT_EQ(bar.at(x, y), 0xC0C0C0u) << "right of the buttons at " << x << "," << y;
    for (int x = 0; x < 4; ++x) ASSERT_EQ(bar.at(x, y), 0xC0C0C0u) << "left margin at " << x << "," << y;
  }
  for (int x = 0; x < bar.width; ++x) ASSERT_EQ(bar.at(x, 0), 0xC0C0C0u) << "top margin at " << x;

  // The labels are drawn in the font of the row: "ext" of "&Next" (whose
  // N is underlined) and "rev" of "&Prev".
  if (row->font) {
    const struct {
      int button;
      const char* text;
    } labels[] = {{3, "rev"}, {4, "ext"}};
    for (const auto& l : labels) {
      InkMask ink = RenderInk(d, row->font, l.text);
      ASSERT_GT(ink.width, 0) << row->font;
      Window button = panes.buttons[static_cast<size_t>(l.button)].window;
      EXPECT_TRUE(HelpServerClient::waitFor([&] { return ContainsInk(CaptureWindow(d, button), ink); }))
          << l.text << " not drawn in " << row->font;
    }
  }
  client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

}  // namespace
