// DIB bitmaps become pixmaps on a real X server, read back with XGetImage:
// every pixel carries its palette entry's colour.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <vector>

#include "help/x11/dib_pixmap.h"
#include "winframe/app.h"

namespace {

// An image of a pixmap carries no colour masks: the test server's visual
// is 24-bit TrueColor, 0xRRGGBB.
uint32_t RgbAt(XImage* img, int x, int y) { return static_cast<uint32_t>(XGetPixel(img, x, y) & 0xFFFFFF); }

class DibPixmapX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static char name[] = "dibtest";
    static char* argv[] = {name, nullptr};
    if (!zApp::exists()) new zApp(1, argv);  // one application object for the program
  }
  Display* display() { return zApp::instance().display(); }
};

TEST_F(DibPixmapX11, PixelsTakeTheirPaletteColours) {
  struct Case {
    int width, height, bpp;
  } cases[] = {{9, 3, 4}, {1, 1, 1}, {33, 7, 8}, {17, 2, 1}, {300, 700, 8} /* several bands of rows */};
  for (const Case& c : cases) {
    const int colours = 1 << c.bpp;
    std::vector<PaletteColor> palette;
    for (int i = 0; i < colours; ++i)
      palette.emplace_back(static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i * 13), static_cast<uint8_t>(i * 91));
    zDibBitmap dib(c.width, c.height, c.bpp, 1, palette.data(), colours);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) dib.SetPixel(x, y, (x * 3 + y * 5) % colours);
    std::unique_ptr<zBitmap> b = CreateBitmap(dib, display());
    ASSERT_TRUE(b) << c.bpp;
    EXPECT_EQ(b->size().x, c.width);
    EXPECT_EQ(b->size().y, c.height);
    XImage* img = XGetImage(display(), b->pixmap(), 0, 0, static_cast<unsigned>(c.width),
                            static_cast<unsigned>(c.height), AllPlanes, ZPixmap);
    ASSERT_TRUE(img);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const PaletteColor& p = palette[static_cast<size_t>((x * 3 + y * 5) % colours)];
        ASSERT_EQ(RgbAt(img, x, y), uint32_t{p.red} << 16 | uint32_t{p.green} << 8 | p.blue)
            << c.bpp << " bpp at " << x << "," << y;
      }
    XDestroyImage(img);
  }
}

TEST_F(DibPixmapX11, NoPixmapForSizesXRefuses) {
  zDibBitmap tooWide(40000, 1, 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(CreateBitmap(tooWide, display()), nullptr);
  testing::internal::GetCapturedStderr();
  zDibBitmap empty(0, 5, 8);
  EXPECT_EQ(CreateBitmap(empty, display()), nullptr);
  XSync(display(), False);
}

}  // namespace
