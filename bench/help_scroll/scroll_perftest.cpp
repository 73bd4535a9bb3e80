// lumid's page view on an X server: one step of the scroll bar's arrow
// (press and release on the arrow) until the uncovered strip is painted,
// and one resize of the frame until the page is laid out again and
// painted, on pages of 200 and 10,000 lines. The viewer's debug trace
// tells when it has painted.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/help/vlh_writer.h"
#include "tests/support/help_viewer/help_server_client.h"
#include "tests/support/help_viewer/viewer_panes.h"
#include "tests/support/help_viewer/viewer_trace.h"
#include "tests/support/test_dir.h"

namespace {

std::string PageOf(int lines) {
  std::vector<VlhParagraph> paras;
  for (int i = 0; i < lines; ++i) paras.push_back(VlhParagraph{"Line " + std::to_string(i) + " of a long page", {}, {}});
  VlhWriter w;
  w.addTopic(2, "Long Page", paras);
  return w.build();
}

// Counts the "painted" lines of the trace as they are appended.
class PaintCounter {
 public:
  explicit PaintCounter(const std::string& path) : in_(path) {}
  int count() {
    in_.clear();
    for (std::string l; std::getline(in_, l);)
      if (l == "lumid: painted") ++count_;
    in_.clear();
    return count_;
  }
  bool waitBeyond(int n) {
    for (int i = 0; i < 40000; ++i) {
      if (count() > n) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    return false;
  }

 private:
  std::ifstream in_;
  int count_ = 0;
};

// A started viewer with its panes found and its first page painted.
struct Viewer {
  TestDir dir;
  HelpServerClient client;
  std::unique_ptr<ChildProcess> process;
  Window window = 0;
  ViewerPanes panes;
  std::string err;

  bool start(int lines) {
    UseViewerResources(dir, "Lumid*initialDelay: 60000\nLumid*repeatDelay: 60000\n");
    err = dir.file("err");
    process = std::make_unique<ChildProcess>(VL_LUMID, std::vector<std::string>{dir.write("p.vlh", PageOf(lines))},
                                             "/dev/null", err);
    if (!HelpServerClient::waitFor([&] { return (window = FindTopLevel(client.display(), "Long Page")) != 0; }, 60000)) return false;
    return HelpServerClient::waitFor([&] {
      panes = FindViewerPanes(client.display(), window);
      return panes.scrollBar.window && readWholeFileHasPaint();
    }, 60000);
  }
  bool readWholeFileHasPaint() {
    std::ifstream in(err);
    for (std::string l; std::getline(in, l);)
      if (l == "lumid: painted") return true;
    return false;
  }
  // Button 1 pressed and released at (x, y) of the scroll bar.
  void clickScrollBar(int x, int y) {
    Display* d = client.display();
    for (int type : {ButtonPress, ButtonRelease}) {
      XEvent e{};
      e.xbutton.type = type;
      e.xbutton.window = panes.scrollBar.window;
      e.xbutton.root = DefaultRootWindow(d);
      e.xbutton.x = x;
      e.xbutton.y = y;
      e.xbutton.button = Button1;
      e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
      e.xbutton.same_screen = True;
      XSendEvent(d, panes.scrollBar.window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
    }
    XFlush(d);
  }
  ~Viewer() {
    if (window) client.closeLikeWindowManager(window);
    if (process) process->waitExit(10);
  }
};

void BM_ArrowStepToPaint(benchmark::State& state) {
  Viewer v;
  if (!v.start(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the viewer did not start");
    return;
  }
  PaintCounter paints(v.err);
  const int w = v.panes.scrollBar.width, h = v.panes.scrollBar.height;
  int step = 0;
  for (auto _ : state) {
    const int n = paints.count();
    // Down, then back up, so that the page never reaches its end.
    v.clickScrollBar(w / 2, step++ % 2 == 0 ? h - 1 - w / 2 : w / 2);
    if (!paints.waitBeyond(n)) {
      state.SkipWithError("no paint after the step");
      return;
    }
  }
}
BENCHMARK(BM_ArrowStepToPaint)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ResizeToPaint(benchmark::State& state) {
  Viewer v;
  if (!v.start(static_cast<int>(state.range(0)))) {
    state.SkipWithError("the viewer did not start");
    return;
  }
  PaintCounter paints(v.err);
  std::vector<int> g = v.client.geometry(v.window);
  int i = 0;
  for (auto _ : state) {
    const int n = paints.count();
    XResizeWindow(v.client.display(), v.window, static_cast<unsigned>(g[2] + (i % 2 ? 0 : 40)),
                  static_cast<unsigned>(g[3] - (i % 2 ? 0 : 100)));
    XFlush(v.client.display());
    ++i;
    if (!paints.waitBeyond(n)) {
      state.SkipWithError("no paint after the resize");
      return;
    }
  }
}
BENCHMARK(BM_ResizeToPaint)->Arg(200)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
