// A help page laid out with real X fonts and painted into a window by a
// separate painter process (the framework's event loop, like the page
// view), looked at from this process through its own X connection.
// gtest before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "help/layout_page.h"
#include "help/x11/x_page_canvas.h"
#include "help/x11/x_page_fonts.h"
#include "tests/support/helppages/page_builder.h"
#include "winframe/app.h"
#include "winframe/frame.h"
#include "winframe/window.h"

// X, Xt and Motif keep allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
  // Each "leak:" line is a LeakSanitizer suppression that matches a leaked allocation whose stack
  // passes through the named shared library.
  return "leak:libXm.so\nleak:libXt.so\nleak:libX11.so\nleak:libXext.so\nleak:libXrender.so\n";
}

namespace {

// The font path every test server gets, so that fonts and pixels do not
// depend on what else the machine has installed.
const char* const kFontPath[] = {"/usr/share/fonts/X11/misc/", "/usr/share/fonts/X11/75dpi/",
                                 "/usr/share/fonts/X11/100dpi/"};
// Only the word "link" in the bulleted item carries this link; Describe reports the rectangle of
// the first segment whose link equals it.
constexpr int kLinkTopic = 3;
// The painter's frame is moved and resized to this size, and the pane fills the frame, so captures
// are roughly this big.
constexpr int kWidth = 420;
constexpr int kHeight = 300;

// A heading with a rule after it, a bulleted item holding the link, a numbered item and a line
// showing image 5, in that order; Describe relies on that order to emit rule, bullet, number and
// image in the order SetUp reads them.
std::vector<TestParagraph> TestPage() {
  std::vector<TestParagraph> page = {
      {"Sending faxes", {Tag(8, 0, 13)}, {kWordRuleAfter}},
      {"First point with a link here", {Tag(1, 19, 23, kLinkTopic)}, {kWordBulleted, kWordItemStart}},
      {"Numbered item", {}, {kWordNumbered, kWordItemStart}},
      {"see 5 here", {Tag(15, 4, 5, 2)}, {}},
  };
  // Forty more lines make the page much taller than the 300-pixel window, so every "s" command
  // scrolls real text into view.
  for (int i = 0; i < 40; ++i) {
    page.push_back({"Line " + std::to_string(i) + " of a page long enough to scroll, in Times",
                    {Tag(3, 0, 4)}, {}});
  }
  return page;
}

// Image 5 is a red square of 30 pixels.
class RedSquares : public PageImages {
 public:
  ImageSize SizeOf(TextMeasurer&, int32_t) override { return ImageSize{30, 30}; }
  // Page coordinates become window coordinates by subtracting the display origin: after scrolling
  // by 16, a square at page y 100 is filled at window y 84.
  void Draw(PageCanvas& canvas, int32_t, int32_t x, int32_t y) override {
    zDisplay& d = static_cast<ZPageCanvas&>(canvas).display();
    XSetForeground(d.xdisplay(), d.gc(), zApp::instance().pixelFor(zColor(255, 0, 0)));
    XFillRectangle(d.xdisplay(), d.drawable(), d.gc(), x - d.origin().x, y - d.origin().y, 30, 30);
  }
};

// The painter: a pane that lays the page out for its width and paints what
// is asked, reading commands from `in` and answering on `out`.
class PagePane : public zPane {
 public:
  // The font factory must be set before the model is built from the tables, and the layout is made
  // only after the model holds the page. The Xt input source calls Command whenever `in_` is
  // readable.
  PagePane(zWindow* parent, int in, int out)
      : zPane(parent, new zSideLayout(kSideFill), 0), in_(in), out_(out) {
    tables_.SetFontFactory(&fonts_);
    model_ = std::make_unique<PageModel>(tables_);
    builder_.Build(*model_, TestPage());
    layout_ = std::make_unique<PageLayout>(model_.get(), &images_);
    setBackgroundColour(zColor(255, 255, 255));
    XtAppAddInput(zApp::instance().context(), in_, reinterpret_cast<XtPointer>(XtInputReadMask), Command, this);
  }
  // The layout holds a raw pointer to the model, so it is dropped first.
  ~PagePane() override {
    layout_.reset();
    model_.reset();
  }

  int onSize(int width, int) override {
    Relayout(width);
    return 1;
  }
  // The clip is the visible rows in page coordinates. The first paint also sends the description
  // that SetUp blocks on, and `ready_` keeps it from being sent again.
  int onPaint() override {
    // The first exposure may come before the first size event.
    if (laidOutWidth_ != clientWidth()) Relayout(clientWidth());
    Paint(PageRect{0, display().origin().y, clientWidth(), display().origin().y + clientHeight()});
    if (!ready_) {
      ready_ = true;
      Answer(Describe());
    }
    return 1;
  }

 private:
  // Lays out with a canvas that has no clip, and records the width so that onPaint only lays out
  // again when the width has changed.
  void Relayout(int width) {
    zDisplay& d = display();
    d.lock();
    ZPageCanvas canvas(d);
    layout_->LayoutPage(canvas, width);
    d.unlock();
    laidOutWidth_ = width;
  }

  // Brush and pen are pushed before painting and popped in reverse order, all under the display
  // lock.
  void Paint(const PageRect& clip) {
    zDisplay& d = display();
    d.lock();
    d.setBackgroundMode(kTransparent);
    zBrush black(zColor(0, 0, 0));
    zPen pen(zColor(0, 0, 0), 0, 2);
    d.pushBrush(&black);
    d.pushPen(&pen);
    ZPageCanvas canvas(d, clip);
    layout_->PaintPage(canvas);
    d.popPen();
    d.popBrush();
    d.unlock();
  }

  // Where things are, in window pixels: "<window> <link rect> <rule y,
  // right> <bullet centre> <number's segment left, top> <image rect>".
  std::string Describe() {
    std::ostringstream s;
    s << xwindow();
    const LayoutSegment* link = nullptr;
    // The outer loop stops at the end of the first line that holds a linked segment.
    for (int32_t i = 0; i < layout_->lineCount() && !link; ++i) {
      const LayoutLine& l = layout_->Line(i);
      for (int32_t k = 0; k < l.segmentCount; ++k)
        if (l.Segment(k).link == kLinkTopic) link = &l.Segment(k);
    }
    if (!link) return "no link laid out";
    s << " " << link->rect.left << " " << link->rect.top << " " << link->rect.right << " " << link->rect.bottom;
    const TextMetrics& m = tables_.DefaultMetrics();
    // Items are written in page order, not field order: the heading's rule line comes first, then
    // the bullet, the number and the image.
    for (int32_t i = 0; i < layout_->lineCount(); ++i) {
      const LayoutLine& l = layout_->Line(i);
      if (l.showBullet) {
        const PageRect& r = l.Segment(0).rect;
        int32_t a = m.aveCharWidth;
        // The bullet centre lies one and a half average character widths left of the text: with a
        // width of 6 and a left of 40, x is 40 - 12 + 3 = 31, and y is half a line height below
        // the top.
        s << " " << r.left - 2 * a + a / 2 << " " << r.top + m.height / 2;
      }
      if (l.isRule) s << " " << l.rect.bottom << " " << l.rect.right;
      for (int32_t k = 0; k < l.segmentCount; ++k) {
        const PageRect& r = l.Segment(k).rect;
        if (l.Segment(k).IsImage()) s << " " << r.left << " " << r.top << " " << r.right << " " << r.bottom;
      }
      // Only the first numbered item is reported; its number is drawn left of its first segment.
      if (l.itemNumber == 1) s << " " << l.Segment(0).rect.left << " " << l.Segment(0).rect.top;
    }
    return s.str();
  }

  // A read takes at most 63 bytes, so the buffer stays NUL-terminated. The test waits for "ok"
  // before sending the next command, so one read holds one command. End of file or "q" stops the
  // event loop.
  static void Command(XtPointer self, int*, XtInputId*) {
    auto* pane = static_cast<PagePane*>(self);
    char buf[64] = {};
    ssize_t n = read(pane->in_, buf, sizeof buf - 1);
    if (n <= 0 || buf[0] == 'q') {
      zApp::instance().requestQuit();
      return;
    }
    pane->Run(buf);
  }

  // "s <d>": scroll down by d pixels the way the page view does: copy what
  // stays visible, move the origin, paint only the uncovered strip.
  // "f": clear and paint the whole view.
  void Run(const char* command) {
    zDisplay& d = display();
    Display* x = d.xdisplay();
    Window w = xwindow();
    const int width = clientWidth(), height = clientHeight();
    int dy = 0;
    if (std::sscanf(command, "s %d", &dy) == 1) {
      // Scroll by 16 with height 300: rows 16..299 move to 0..283, rows 284..299 are cleared, and
      // the origin goes from 0 to 16. Page rows 300..316 are then painted, which land exactly on
      // the cleared strip.
      XCopyArea(x, w, w, d.gc(), 0, dy, width, height - dy, 0, 0);
      XClearArea(x, w, 0, height - dy, width, dy, False);
      zPoint o = d.origin();
      d.setOrigin(zPoint{o.x, o.y + dy});
      Paint(PageRect{0, o.y + height, width, o.y + dy + height});
    } else {
      // A width and height of 0 clear to the window's edges. Passing False sends no Expose, so
      // onPaint does not paint a second time.
      XClearArea(x, w, 0, 0, 0, 0, False);
      Paint(PageRect{0, d.origin().y, width, d.origin().y + height});
    }
    // The drawing reaches the server before "ok" is sent, so the test's capture sees it.
    XSync(x, False);
    Answer("ok");
  }

  void Answer(const std::string& s) {
    std::string line = s + "\n";
    // If the write fails, exit status 3 makes TearDown report a failed painter.
    if (write(out_, line.data(), line.size()) < 0) _exit(3);
  }

  ZFontFactory fonts_;
  StyleTables tables_;
  std::unique_ptr<PageModel> model_;
  PageBuilder builder_;
  RedSquares images_;
  std::unique_ptr<PageLayout> layout_;
  int in_, out_;
  bool ready_ = false;
  // -1 matches no client width, so the first paint always lays the page out.
  int laidOutWidth_ = -1;
};

// Runs in the forked child and never returns. _exit keeps the child from running the parent's
// remaining tests or exit handlers.
void RunPainter(int in, int out) {
  char name[] = "painter";
  char* argv[] = {name, nullptr};
  {
    zApp app(1, argv);
    auto* frame = new zAppFrame(nullptr, new zDefaultLayout, 0, "help page paint");
    frame->moveResize(0, 0, kWidth, kHeight);
    auto* pane = new PagePane(frame, in, out);
    pane->show();
    frame->show();
    app.runEventLoop();
    delete frame;
    zFont::releaseStockFonts();
  }
  _exit(0);
}

// Pixels are stored row by row as 0xRRGGBB, the same form as the pixel constants below.
struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Image& o) const { return width == o.width && height == o.height && rgb == o.rgb; }
};

class PagePaintX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    // A painter that died must fail the test, not kill it on the next write.
    signal(SIGPIPE, SIG_IGN);
    x_ = XOpenDisplay(nullptr);
    ASSERT_NE(x_, nullptr) << "no X display";
    // The count 3 is the size of kFontPath. The font path belongs to the server, so the painter's
    // fonts come from these directories too.
    XSetFontPath(x_, const_cast<char**>(kFontPath), 3);
    XSync(x_, False);
    int toChild[2], fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    pid_ = fork();
    if (pid_ == 0) {
      close(toChild[1]);
      close(fromChild[0]);
      RunPainter(toChild[0], fromChild[1]);
    }
    close(toChild[0]);
    close(fromChild[1]);
    to_ = toChild[1];
    from_ = fdopen(fromChild[0], "r");
    // Blocks until the painter's first paint has described the page; an empty line makes the
    // extraction fail.
    std::string line = ReadLine();
    std::istringstream where(line);
    where >> window_ >> link_.left >> link_.top >> link_.right >> link_.bottom >> ruleY_ >> ruleRight_ >> bullet_.x >>
        bullet_.y >> number_.x >> number_.y >> image_.left >> image_.top >> image_.right >> image_.bottom;
    ASSERT_TRUE(where) << "painter did not describe its page: " << line;
  }
  void TearDown() override {
    if (to_ >= 0) {
      // "q" ends the painter's event loop; closing the pipe afterwards would end it too through a
      // failed read.
      Send("q");
      close(to_);
    }
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "painter status " << status;
    }
    if (from_) fclose(from_);
    if (x_) XCloseDisplay(x_);
  }

  std::string ReadLine() {
    char line[512] = {};
    // Returns "" at end of file, for example when the painter has died, so Do's comparison fails
    // instead of hanging.
    if (!fgets(line, sizeof line, from_)) return "";
    return std::string(line);
  }
  void Send(const std::string& command) {
    EXPECT_EQ(write(to_, command.data(), command.size()), static_cast<ssize_t>(command.size())) << command;
  }
  void Do(const std::string& command) {
    Send(command);
    EXPECT_EQ(ReadLine(), "ok\n") << command;
  }

  Image Capture() {
    XWindowAttributes a;
    XGetWindowAttributes(x_, window_, &a);
    XImage* img = XGetImage(x_, window_, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    Image out;
    if (!img) return out;
    out.width = a.width;
    out.height = a.height;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        unsigned long p = XGetPixel(img, x, y);
        // On a 24-bit TrueColor visual the masks are 0xFF0000, 0x00FF00 and 0x0000FF, so each term
        // keeps its channel in place and the result is 0xRRGGBB.
        out.rgb.push_back(static_cast<uint32_t>(((p & img->red_mask) >> 16 << 16) | ((p & img->green_mask) >> 8 << 8) |
                                                (p & img->blue_mask)));
      }
    XDestroyImage(img);
    return out;
  }

  Display* x_ = nullptr;
  pid_t pid_ = -1;
  int to_ = -1;
  FILE* from_ = nullptr;
  Window window_ = 0;
  PageRect link_, image_;
  struct {
    int x = 0, y = 0;
  } bullet_, number_;
  int ruleY_ = 0, ruleRight_ = 0;
};

constexpr uint32_t kBlackPixel = 0x000000;
constexpr uint32_t kWhitePixel = 0xFFFFFF;
constexpr uint32_t kBluePixel = 0x0000FF;
constexpr uint32_t kRedPixel = 0xFF0000;

TEST_F(PagePaintX11, LinkIsBlueAndUnderlined) {
  Image page = Capture();
  // Setting HELP_PAGE_DUMP writes the capture as a binary PPM (P6) and prints the link rectangle,
  // for looking at by hand.
  if (const char* dump = getenv("HELP_PAGE_DUMP")) {
    FILE* f = fopen(dump, "wb");
    fprintf(f, "P6\n%d %d\n255\n", page.width, page.height);
    for (uint32_t p : page.rgb) {
      unsigned char px[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
      fwrite(px, 1, 3, f);
    }
    fclose(f);
    std::fprintf(stderr, "link %d %d %d %d\n", link_.left, link_.top, link_.right, link_.bottom);
  }
  ASSERT_GT(page.width, link_.right);
  int blue = 0, outside = 0, fullestRow = 0;
  for (int y = 0; y < page.height; ++y) {
    int row = 0;
    for (int x = 0; x < page.width; ++x) {
      if (page.At(x, y) != kBluePixel) continue;
      ++blue;
      ++row;
      // The bounds are inclusive, so blue on the link's right or bottom edge still counts as
      // inside.
      if (x < link_.left || x > link_.right || y < link_.top || y > link_.bottom) ++outside;
    }
    fullestRow = std::max(fullestRow, row);
  }
  EXPECT_GT(blue, 20);
  EXPECT_EQ(outside, 0) << "blue outside the link's rectangle";
  // The underline: one row blue along the word "link" (the trailing blank
  // is not drawn), far more than any row of glyphs.
  EXPECT_GE(fullestRow, (link_.right - link_.left) / 2) << "no underline";
}

TEST_F(PagePaintX11, BulletNumberRuleAndImage) {
  Image page = Capture();
  EXPECT_EQ(page.At(bullet_.x, bullet_.y), kBlackPixel) << "bullet centre";
  EXPECT_EQ(page.At(10, ruleY_), kBlackPixel) << "rule";
  // The rule's last pixels must be white: its right end stops short of `ruleRight_`.
  EXPECT_EQ(page.At(ruleRight_ - 2, ruleY_), kWhitePixel) << "the rule ends 5 pixels short";
  EXPECT_EQ(page.At(image_.left, image_.top), kRedPixel);
  // Right and bottom are exclusive, so the last red pixel is at right - 1, bottom - 1.
  EXPECT_EQ(page.At(image_.right - 1, image_.bottom - 1), kRedPixel);
  EXPECT_EQ(image_.right - image_.left, 30);
  int black = 0;
  // Searches a 12-row band from the top of the numbered line, in the columns left of its text.
  for (int y = number_.y; y < number_.y + 12; ++y)
    for (int x = 0; x < number_.x; ++x) black += page.At(x, y) == kBlackPixel;
  EXPECT_GT(black, 5) << "the item number left of its line";
}

TEST_F(PagePaintX11, IncrementalScrollEqualsAFullRepaint) {
  // Scrolls add up: the origin moves to 16, then 53, then 153. "f" repaints at the same origin, so
  // both captures show the same page rows.
  for (const char* step : {"s 16", "s 37", "s 100"}) {
    Do(step);
    Image scrolled = Capture();
    Do("f");
    Image full = Capture();
    ASSERT_FALSE(full.rgb.empty());
    int differing = 0;
    for (std::size_t i = 0; i < full.rgb.size(); ++i) differing += full.rgb[i] != scrolled.rgb[i];
    EXPECT_EQ(differing, 0) << step;
  }
}

}  // namespace
