// The images of a help file as the page takes them, on a real X server:
// layout reads each image's size from its headers and decodes nothing;
// painting decodes an image once and keeps it, and one paint decodes no
// more than the image cache holds. Each case runs in a child process with
// its own application (the framework has one per process).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "help/help_file.h"
#include "help/image_limits.h"
#include "help/layout_page.h"
#include "help/x11/help_file_images.h"
#include "help/x11/x_page_canvas.h"
#include "help/x11/x_page_fonts.h"
#include "tests/support/help/image_fixtures.h"
#include "tests/support/help/vlh_writer.h"
#include "tests/support/helppages/page_builder.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"
#include "winframe/app.h"
#include "winframe/frame.h"

namespace {

constexpr int kSide = 4096;

// Three 1-bit BMPs of 4096 x 4096 (each only its headers: every pixel 0),
// a GIF of the fixtures, and an image id the file does not hold.
std::string CostlyFile(TestDir& dir) {
  VlhWriter w;
  w.addTopic(1, "images", {});
  for (std::uint32_t id = 1; id <= 3; ++id) w.addImage(id, MakeBmp(kSide, kSide, 1, 0, GreyQuads(2), ""));
  w.addImage(4, readWholeFile(std::string(VL_TEST_SUPPORT_DIR) + "/help/images/mi.gif"));
  return dir.write("costly.vlh", w.build());
}

// Paragraphs that show images 1, 2, 3, 1, 2, 3 ... each on a line of its own.
std::vector<TestParagraph> CycledImages(int count) {
  std::vector<TestParagraph> page;
  for (int i = 0; i < count; ++i) page.push_back({std::to_string(1 + i % 3), {Tag(15, 0, 1, 0)}, {}});
  page.push_back({"4 and 9", {Tag(15, 0, 1, 0), Tag(15, 6, 7, 0)}, {}});
  return page;
}

// Runs `body` in a child with an application and a frame; the child's
// failures come back as its output.
std::string InChild(const std::function<std::string(zAppFrame&)>& body) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    char name[] = "images";
    char* argv[] = {name, nullptr};
    std::string failures;
    {
      zApp app(1, argv);
      zAppFrame frame(nullptr, new zDefaultLayout, 0, "images");
      failures = body(frame);
    }
    if (write(out[1], failures.data(), failures.size()) < 0) _exit(3);
    _exit(0);
  }
  close(out[1]);
  std::string got;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) got += " child ended with status " + std::to_string(status);
  return got;
}

std::string Check(bool ok, const std::string& what) { return ok ? "" : what + "\n"; }

// The cycled page of the costly file, laid out with real X fonts.
struct CycledPage {
  explicit CycledPage(const std::string& path) : file(path), images(file, zApp::instance().display()) {
    builder.Build(model, CycledImages(30));
  }
  HelpFile file;
  HelpFileImages images;
  ZFontFactory fonts;
  StyleTables tables{&fonts};
  PageModel model{tables};
  PageBuilder builder;
  PageLayout layout{&model, &images};
};

// Runs `body` in a child on the cycled page of a new costly file, with the
// frame's display locked; the child's failures come back as its output.
std::string OnCycledPage(const std::function<std::string(CycledPage&, zDisplay&)>& body) {
  TestDir dir;
  const std::string path = CostlyFile(dir);
  return InChild([&](zAppFrame& frame) {
    CycledPage page(path);
    zDisplay& d = frame.display();
    d.lock();
    std::string f = body(page, d);
    d.unlock();
    return f;
  });
}

// As OnCycledPage, with the page laid out 500 pixels wide.
std::string OnLaidOutCycledPage(const std::function<std::string(CycledPage&, zDisplay&)>& body) {
  return OnCycledPage([&](CycledPage& page, zDisplay& d) {
    {
      ZPageCanvas measure(d);
      page.layout.LayoutPage(measure, 500);
    }
    return body(page, d);
  });
}

TEST(PageImagesX11, LayoutReadsSizesAndDecodesNothing) {
  std::string failures = OnCycledPage([](CycledPage& page, zDisplay& d) {
    std::string f;
    HelpFileImages& images = page.images;
    PageLayout& layout = page.layout;
    {
      ZPageCanvas canvas(d);
      int32_t height = 0;
      for (int width : {300, 500, 800}) height = layout.LayoutPage(canvas, width);
      f += Check(images.Decodes() == 0, "layout decoded " + std::to_string(images.Decodes()) + " images");
      f += Check(height > 30 * kSide, "page height " + std::to_string(height));
      const ImageSize big = images.SizeOf(canvas, 2), gif = images.SizeOf(canvas, 4), none = images.SizeOf(canvas, 9);
      f += Check(big.width == kSide && big.height == kSide, "BMP size from its header");
      std::unique_ptr<DibImage> decoded = page.file.LoadEmbeddedDib(4);
      f += Check(decoded && gif.width == decoded->CurrentEntry()->Width() &&
                     gif.height == decoded->CurrentEntry()->Height(),
                 "GIF size from its headers is the decoded size");
      f += Check(none.width == 20 && none.height == 20, "a missing image is 20 x 20");
      f += Check(images.Decodes() == 0, "sizes decoded images");
    }
    return f;
  });
  EXPECT_EQ(failures, "");
}

TEST(PageImagesX11, PaintDecodesEachImageOnceAndKeepsWhatIsOnScreen) {
  std::string failures = OnLaidOutCycledPage([](CycledPage& page, zDisplay& d) {
    std::string f;
    HelpFileImages& images = page.images;
    PageLayout& layout = page.layout;
    // Records of images 1, 2, 3 start at 0, R and 2R.
    const int32_t R = kSide + 1;
    struct Step {
      int32_t top, bottom;          // the rows repainted
      int32_t viewTop, viewBottom;  // the rows on screen; the repainted ones when 0, 0
      int decodes;                  // all decodes after it
      const char* what;
    } steps[] = {
        {0, 400, 0, 0, 1, "the first screen: image 1"},
        {0, 400, 0, 0, 1, "the same screen again: kept"},
        {kSide - 200, kSide + 200, 0, 0, 2, "across images 1 and 2: only 2 is new"},
        {0, 400, 0, 0, 2, "back to image 1: still kept"},
        {0, 3 * kSide, 0, 0, 2, "images 1, 2, 3 at once: 3 does not fit beside 1 and 2, a blank box"},
        {0, 6 * kSide, 0, 0, 2, "1, 2, 3, 1, 2, 3: none decoded only to be dropped"},
        // Scrolling a view over images 1, 2 and 3 paints strips of them.
        {kSide - 100, kSide - 90, kSide - 100, 2 * R + 300, 2, "a strip of 1 in a view of 1, 2, 3"},
        {2 * R + 290, 2 * R + 300, kSide - 100, 2 * R + 300, 2, "a strip of 3: it stays a box, no decode"},
        {kSide - 100, kSide - 90, kSide - 100, 2 * R + 300, 2, "a strip of 1 again: still kept"},
        {2 * R + 290, 2 * R + 300, kSide - 100, 2 * R + 300, 2, "a strip of 3 again: no decode"},
        {R + 100, R + 110, kSide - 100, 2 * R + 300, 2, "a strip of 2: kept"},
        // The view leaves image 1: image 3 fits now.
        {2 * R + 300, 2 * R + 310, R + 110, 2 * R + 310, 3, "1 off screen: 3 decoded, 1 makes way"},
        {R + 110, R + 120, R + 120, 2 * R + 320, 3, "2 and 3 kept"},
        {2 * R + 310, 2 * R + 320, R + 120, 2 * R + 320, 3, "2 and 3 kept"},
    };
    for (const Step& s : steps) {
      ZPageCanvas canvas(d, PageRect{0, s.top, 500, s.bottom});
      if (s.viewTop != s.viewBottom) canvas.SetViewBox(PageRect{0, s.viewTop, 500, s.viewBottom});
      layout.PaintPage(canvas);
      f += Check(images.Decodes() == s.decodes,
                 std::string(s.what) + ": " + std::to_string(images.Decodes()) + " decodes");
      f += Check(images.Cache().Total() <= kMaxCachedImagePixels, std::string(s.what) + ": over the budget");
    }
    return f;
  });
  EXPECT_EQ(failures, "");
}

// An image skipped because it did not fit is painted again, whole, once the
// view moves so that it fits: not before, and not when it has left the view.
TEST(PageImagesX11, SkippedImageIsPaintedAgainOnceItFits) {
  std::string failures = OnLaidOutCycledPage([](CycledPage& page, zDisplay& d) {
    std::string f;
    HelpFileImages& images = page.images;
    PageLayout& layout = page.layout;
    const int32_t R = kSide + 1;
    auto paint = [&](PageRect clip, PageRect view) {
      ZPageCanvas canvas(d, clip);
      canvas.SetViewBox(view);
      layout.PaintPage(canvas);
    };
    auto shown = [&](PageRect view) {
      std::vector<int32_t> ids;
      layout.ImagesIn(view, ids);
      return ids;
    };
    const PageRect all{0, kSide - 100, 500, 2 * R + 300};
    paint(all, all);  // 1 and 2 decoded, 3 skipped
    f += Check(images.Decodes() == 2, "first paint: " + std::to_string(images.Decodes()) + " decodes");
    f += Check(images.SkippedThatFit(shown(all), all).empty(), "3 due while 1, 2, 3 are on screen");
    const PageRect lower{0, R + 100, 500, 2 * R + 400};
    const std::vector<PageRect> due = images.SkippedThatFit(shown(lower), lower);
    auto text = [](const PageRect& r) {
      return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom);
    };
    f += Check(due.size() == 1 && due[0] == PageRect{5, 2 * R, 500, 2 * R + 400},
               "3 due, where the view shows it: " + (due.empty() ? std::string("none") : text(due[0])));
    f += Check(images.SkippedThatFit(shown(lower), lower).empty(), "3 due twice");
    paint(due[0], lower);
    f += Check(images.Decodes() == 3, "3 not decoded when due: " + std::to_string(images.Decodes()));
    // Skipped, then scrolled off the view: nothing to paint again.
    paint(all, all);  // 1 does not fit beside 2 and 3: skipped
    const PageRect far{0, 20 * R, 500, 20 * R + 300};
    f += Check(images.SkippedThatFit(shown(far), far).empty(), "an image off the view due");
    f += Check(images.Decodes() == 3, "decodes after the scroll: " + std::to_string(images.Decodes()));
    return f;
  });
  EXPECT_EQ(failures, "");
}

}  // namespace
