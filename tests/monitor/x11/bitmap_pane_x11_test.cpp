// The monitor's BitmapPane under Xvfb, in a program of its own with a
// bitmap resource of its own (tests/monitor/x11/bitmap_pane_probe.cpp),
// looked at from this process: the bitmap's pixels at the pane's top-left
// corner, again after the pane was hidden by another window; a missing
// bitmap reported and left blank.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"
#include "tests/support/x11/child_process.h"
#include "tests/support/x11/icon_fixture.h"
#include "tests/support/x11/x11_client.h"

namespace {

constexpr int kWidth = 40, kHeight = 30;

RgbImage ExpectedBitmap() {
  RgbImage img;
  img.width = kWidth;
  img.height = kHeight;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) img.pixels.push_back(iconfixture::quarterRgb(x, y, kWidth, kHeight));
  return img;
}

class BitmapPaneX11 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(x_.connected()) << "no X display"; }
  Window start(const std::string& id) {
    probe_ = std::make_unique<ChildProcess>(VL_BITMAP_PANE_PROBE, std::vector<std::string>{id}, "/dev/null",
                                            dir_.file("err"));
    return x_.waitForWindow("Bitmap pane", 30000);
  }
  // Waits (bounded) until the bitmap shows; where its corner lies.
  bool shows(Window w, int* x, int* y) {
    const RgbImage expected = ExpectedBitmap();
    for (int i = 0; i < 300; ++i) {
      if (X11Client::findImage(x_.capture(w), expected, x, y)) return true;
      usleep(100 * 1000);
    }
    return false;
  }
  X11Client x_;
  TestDir dir_;
  std::unique_ptr<ChildProcess> probe_;
};

TEST_F(BitmapPaneX11, ShowsItsBitmapAtTheTopLeftCorner) {
  Window w = start("77");
  ASSERT_NE(w, 0u);
  int x = -1, y = -1;
  ASSERT_TRUE(shows(w, &x, &y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Hidden by another window and uncovered: painted again.
  Display* d = x_.display();
  const WinGeometry g = x_.geometry(w);
  XSetWindowAttributes set;
  set.override_redirect = True;
  set.background_pixel = 0xFF00FF;
  Window cover = XCreateWindow(d, x_.root(), g.x, g.y, 100, 100, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel, &set);
  XMapRaised(d, cover);
  XSync(d, False);
  XDestroyWindow(d, cover);
  XSync(d, False);
  EXPECT_TRUE(shows(w, &x, &y));
  EXPECT_EQ(readWholeFile(dir_.file("err")), "");
  x_.sendDeleteWindow(w);
  EXPECT_EQ(probe_->waitExit(10), 0);
}

TEST_F(BitmapPaneX11, AMissingBitmapIsReportedAndLeftBlank) {
  Window w = start("78");
  ASSERT_NE(w, 0u);
  int x = -1, y = -1;
  EXPECT_FALSE(X11Client::findImage(x_.capture(w), ExpectedBitmap(), &x, &y));
  x_.sendDeleteWindow(w);
  EXPECT_EQ(probe_->waitExit(10), 0);
  EXPECT_EQ(readWholeFile(dir_.file("err")), "zBitmap::zBitmap Unable to find bitmap with resId(78)\n");
}

}  // namespace
