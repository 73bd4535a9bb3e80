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

TEST(PageImagesX11, PaintDecodesEachImageOnceAndWithinTheCache) {
  std::string failures = OnCycledPage([](CycledPage& page, zDisplay& d) {
    std::string f;
    HelpFileImages& images = page.images;
    PageLayout& layout = page.layout;
    {
      ZPageCanvas measure(d);
      layout.LayoutPage(measure, 500);
    }
    struct Step {
      int32_t top, bottom;  // the rows repainted
      int decodes;          // all decodes after it
      const char* what;
    } steps[] = {
        {0, 400, 1, "the first screen: image 1"},
        {0, 400, 1, "the same screen again: kept"},
        {kSide - 200, kSide + 200, 2, "across images 1 and 2: only 2 is new"},
        {0, 400, 2, "back to image 1: still kept"},
        {0, 3 * kSide, 3, "images 1, 2, 3 at once: 3 is new, the paint stays within the cache"},
        {0, 6 * kSide, 4, "1, 2, 3, 1, 2, 3: each at most once, within the cache"},
    };
    for (const Step& s : steps) {
      ZPageCanvas canvas(d, PageRect{0, s.top, 500, s.bottom});
      layout.PaintPage(canvas);
      f += Check(images.Decodes() == s.decodes,
                 std::string(s.what) + ": " + std::to_string(images.Decodes()) + " decodes");
      f += Check(images.Cache().Total() <= kMaxCachedImagePixels, std::string(s.what) + ": over the budget");
    }
    return f;
  });
  EXPECT_EQ(failures, "");
}

}  // namespace
