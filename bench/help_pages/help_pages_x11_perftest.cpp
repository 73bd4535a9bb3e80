// Run: xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 75" <build>/bench/help_pages/help_pages_x11_perftest
// Layout with real X fonts: 2,000 paragraphs of 300 characters at several
// widths (a window being dragged), and the first build of a page that uses
// 40 font keys (fonts loaded) against a rebuild (fonts cached); and the
// images of a file made to be costly, and a page of large images cycled,
// with the images it decodes.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/help/peak_memory.h"
#include "help/help_file.h"
#include "help/layout_page.h"
#include "help/x11/help_file_images.h"
#include "help/x11/x_page_canvas.h"
#include "help/x11/x_page_fonts.h"
#include "tests/support/help/vlh_writer.h"
#include "tests/support/helppages/page_builder.h"
#include "tests/support/run.h"
#include "winframe/app.h"
#include "winframe/frame.h"

namespace {

// One application and frame for the whole run: fonts need the display.
zAppFrame* gFrame = nullptr;

struct X11Page {
  ZFontFactory fonts;
  StyleTables tables{&fonts};
  std::unique_ptr<PageModel> model = std::make_unique<PageModel>(tables);
  PageBuilder builder;
};

std::vector<TestParagraph> Prose(int paragraphs) {
  const std::string sentence = "The spooler retries a busy line after the configured wait and gives up after the maximum. ";
  std::string text;
  while (text.size() < 300) text += sentence;
  text.resize(300);
  std::vector<TestParagraph> page;
  for (int i = 0; i < paragraphs; ++i) page.push_back({text, {Tag(3, 4, 11), Tag(1, 30, 40, i), Tag(6, 100, 140)}, {}});
  return page;
}

void BM_X11RelayoutWhileResizing(benchmark::State& state) {
  X11Page x;
  x.builder.Build(*x.model, Prose(2000));
  PageLayout layout(x.model.get());
  zDisplay& d = gFrame->display();
  d.lock();
  ZPageCanvas canvas(d);
  const int widths[] = {300, 450, 600, 750, 900};
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(layout.LayoutPage(canvas, widths[i++ % 5]));
  d.unlock();
  state.counters["records"] = layout.lineCount();
}
BENCHMARK(BM_X11RelayoutWhileResizing)->Unit(benchmark::kMillisecond);

// 40 keys: faces and sizes of the tag types, each bold, italic, underlined.
std::vector<TestParagraph> ManyKeys() {
  const int32_t types[] = {1, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 19, 22, 26, 27, 29, 32};
  std::vector<TestParagraph> page;
  for (int32_t type : types)
    for (int32_t extra : {0, 3, 14, 29})
      page.push_back({"some styled words here", {Tag(type, 0, 10, 2), Tag(extra, 5, 15)}, {}});
  return page;
}

void BM_X11BuildLoadingFonts(benchmark::State& state) {
  X11Page x;
  for (auto _ : state) {
    x.model.reset();  // the last holder: the cache is emptied
    x.model = std::make_unique<PageModel>(x.tables);
    x.builder.Build(*x.model, ManyKeys());
  }
  state.counters["fonts"] = x.tables.FontCount();
}
BENCHMARK(BM_X11BuildLoadingFonts)->Unit(benchmark::kMillisecond);

void BM_X11RebuildCachedFonts(benchmark::State& state) {
  X11Page x;
  x.builder.Build(*x.model, ManyKeys());
  for (auto _ : state) x.builder.Build(*x.model, ManyKeys());
  state.counters["fonts"] = x.tables.FontCount();
}
BENCHMARK(BM_X11RebuildCachedFonts)->Unit(benchmark::kMillisecond);

// A help file of ten images of 4096 x 4096 pixels of one colour (a GIF of
// about 12 KB each, made by ImageMagick), all asked for as a page shows
// them: the time, the growth of the viewer's peak resident size, and the
// pixmap bytes that the X server holds for the viewer (X-Resource).
void BM_X11TenHugeTinyGifs(benchmark::State& state) {
  const std::string gif = "/tmp/vl_help_perftest_huge.gif";
  std::system(("/usr/bin/convert -limit thread 1 -size 4096x4096 xc:'#3060a0' GIF:" + gif).c_str());
  const std::string bytes = readWholeFile(gif);
  VlhWriter w;
  w.addTopic(1, "images", {});
  for (std::uint32_t id = 1; id <= 10; ++id) w.addImage(id, bytes);
  const std::string path = "/tmp/vl_help_perftest_images.vlh";
  std::string data = w.build();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), out);
  std::fclose(out);
  Display* dpy = zApp::instance().display();
  long grown = 0;
  std::uint64_t serverBytes = 0;
  for (auto _ : state) {
    HelpFile file(path);
    HelpFileImages images(file, dpy);
    resetPeak();
    const long before = statusKib("VmRSS");
    for (int32_t id = 1; id <= 10; ++id)
      if (!images.GetImage(id) || images.GetImage(id)->size().x != 4096) state.SkipWithError("not decoded");
    XSync(dpy, False);
    grown = std::max(grown, statusKib("VmHWM") - before);
    unsigned long bytesNow = 0;
    if (XResQueryClientPixmapBytes(dpy, images.GetImage(10)->pixmap(), &bytesNow)) serverBytes = bytesNow;
  }
  state.counters["peak_growth_kib"] = static_cast<double>(grown);
  state.counters["server_pixmap_mib"] = static_cast<double>(serverBytes) / (1 << 20);
}
BENCHMARK(BM_X11TenHugeTinyGifs)->Unit(benchmark::kMillisecond)->Iterations(2);

// A page that cycles through three 1-bit BMPs of 4096 x 4096 pixels (each
// only its headers and palette: every pixel 0, 16 M pixels decoded) on 30
// lines: opening (a layout and the first screen painted), resizing (a
// layout at another width and a repaint) and scrolling a screen at a time
// through the page. The counters: images decoded by each.
std::string HeaderOnlyBmp(std::uint32_t side) {
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // File header, 40-byte info header (1 bit, no compression), two colours.
  return "BM" + u32(62) + u32(0) + u32(62) + u32(40) + u32(side) + u32(side) + u32(0x00010001u) + u32(0) + u32(0) +
         u32(0) + u32(0) + u32(2) + u32(0) + u32(0) + u32(0x00FFFFFFu);
}

void BM_X11CycledLargeBmps(benchmark::State& state) {
  const std::string bmp = HeaderOnlyBmp(4096);
  VlhWriter w;
  w.addTopic(1, "images", {});
  for (std::uint32_t id = 1; id <= 3; ++id) w.addImage(id, bmp);
  const std::string path = "/tmp/vl_help_perftest_cycled.vlh";
  std::string data = w.build();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(data.data(), 1, data.size(), out);
  std::fclose(out);
  std::vector<TestParagraph> page;
  for (int i = 0; i < 30; ++i) page.push_back({std::to_string(1 + i % 3), {Tag(15, 0, 1, 0)}, {}});
  X11Page x;
  x.builder.Build(*x.model, page);
  zDisplay& d = gFrame->display();
  const PageRect screen{0, 0, 600, 700};
  double open = 0, resize = 0, scroll = 0;
  for (auto _ : state) {
    HelpFile file(path);
    HelpFileImages images(file, zApp::instance().display());
    PageLayout layout(x.model.get(), &images);
    d.lock();
    {
      ZPageCanvas canvas(d, screen);
      layout.LayoutPage(canvas, 600);
      layout.PaintPage(canvas);
      open = images.Decodes();
      for (int width : {500, 700, 600}) {
        layout.LayoutPage(canvas, width);
        layout.PaintPage(canvas);
      }
      resize = images.Decodes() - open;
      int32_t height = layout.LayoutPage(canvas, 600);
      for (int32_t top = 0; top < height; top += screen.bottom) {
        canvas.SetClipBox(PageRect{0, top, 600, top + screen.bottom});
        layout.PaintPage(canvas);
      }
      scroll = images.Decodes() - open - resize;
    }
    d.unlock();
    XSync(zApp::instance().display(), False);
  }
  state.counters["decodes_open"] = open;
  state.counters["decodes_resizes"] = resize;
  state.counters["decodes_scroll"] = scroll;
}
BENCHMARK(BM_X11CycledLargeBmps)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  char name[] = "bench";
  char* appArgv[] = {name, nullptr};
  {
    zApp app(1, appArgv);
    // The fonts of the tests, whatever else the server has.
    const char* path[] = {"/usr/share/fonts/X11/misc/", "/usr/share/fonts/X11/75dpi/", "/usr/share/fonts/X11/100dpi/"};
    XSetFontPath(app.display(), const_cast<char**>(path), 3);
    gFrame = new zAppFrame(nullptr, new zDefaultLayout, 0, "bench");
    benchmark::RunSpecifiedBenchmarks();
    delete gFrame;
    zFont::releaseStockFonts();
  }
  benchmark::Shutdown();
  return 0;
}
