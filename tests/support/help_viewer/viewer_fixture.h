#pragma once

// Fixtures of the viewer's end-to-end tests: the real lumid under Xvfb,
// driven from the test process as a help server (HelpServerClient) or
// standalone through keys and clicks (xdotool), looked at through the
// test's own X connection (X11Client). The framework's debug trace (the
// debugOn resource) goes to the viewer's error stream, a file here.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/help_viewer/guide_file.h"
#include "tests/support/help_viewer/help_server_client.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"
#include "tests/support/x11/x11_client.h"

inline std::string LumidPath() {
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = std::string(self, n > 0 ? static_cast<size_t>(n) : 0);
  dir = dir.substr(0, dir.rfind('/'));
  return dir + "/../../bin/lumid";
}

inline int CountLines(const std::string& text, const std::string& line) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l == line) ++n;
  return n;
}

// Whether a pull-down menu (an override-redirect window) is up.
inline bool MenuPosted(Display* d) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  bool posted = false;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return false;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    // (On the screen: xdotool keeps a window of its own outside it.)
    if (XGetWindowAttributes(d, kids[i], &a) && a.override_redirect && a.map_state == IsViewable && a.x >= 0 &&
        a.y >= 0)
      posted = true;
  }
  if (kids) XFree(kids);
  return posted;
}

inline std::string Quoted(const std::string& s) { return "'" + s + "'"; }

class ViewerX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client_.display()) << "no X display";
    ASSERT_TRUE(x_.connected()) << "no X display";
    guide_ = dir_.write("guide.vlh", GuideHelpFile());
    // The trace of the framework, and LeakSanitizer quiet about the X libraries.
    setenv("XENVIRONMENT", dir_.write("resources", "Lumid*debugOn: true\n").c_str(), 1);
    setenv("LSAN_OPTIONS",
           ("suppressions=" + std::string(VL_TEST_SUPPORT_DIR) + "/x11/lsan_x_libraries.supp:print_suppressions=0")
               .c_str(),
           1);
    err_ = dir_.file("err");
  }
  std::string trace() { return readWholeFile(err_); }
  /// Waits until `line` stands `times` times in the trace.
  bool traced(const std::string& line, int times = 1) {
    return HelpServerClient::waitFor([&] { return CountLines(trace(), line) >= times; });
  }
  /// Waits until the window shows the topic image of `colour`.
  bool shows(Window w, uint32_t colour) {
    return HelpServerClient::waitFor([&] { return client_.countColour(w, colour) >= 24 * 24; });
  }
  /// Waits until the keyboard focus is in a window inside `w` (the page
  /// view takes it from the frame).
  bool pageFocused(Window w) {
    return HelpServerClient::waitFor([&] { return x_.focusWithin(w) && x_.focus() != w; });
  }
  /// Keys typed into `w` (xdotool key syntax), once it has the focus.
  void key(Window w, const std::string& keys) {
    runCommand("xdotool windowfocus --sync " + std::to_string(w) + " key " + keys);
  }
  /// Opens the Search dialog of the viewer window `w` with Alt+S; the
  /// dialog's window once it is there and has taken the keyboard focus
  /// (keys typed before that still go to the viewer window), or 0.
  Window openSearch(Window w) {
    key(w, "alt+s");
    Window search = 0;
    HelpServerClient::waitFor([&] { return (search = client_.findWindow("Search")) != 0; });
    if (search) HelpServerClient::waitFor([&] { return x_.focusWithin(search); });
    return search;
  }
  void type(Window w, const std::string& text) {
    runCommand("xdotool windowfocus --sync " + std::to_string(w) + " type " + Quoted(text));
  }
  void clickAt(Window w, int x, int y, int button = 1) {
    runCommand("xdotool mousemove --window " + std::to_string(w) + " " + std::to_string(x) + " " + std::to_string(y) +
               " click " + std::to_string(button));
  }
  /// Saves a screenshot of `w` as `name` in the test's directory and
  /// answers its size as "WxH", read back by ImageMagick.
  std::string screenshot(Window w, const std::string& name) {
    const std::string png = dir_.file(name);
    if (runCommand("import -window " + std::to_string(w) + " " + Quoted(png)) != 0) return "";
    std::string size;
    runCommand("identify -format '%wx%h' " + Quoted(png), &size);
    return size;
  }

  HelpServerClient client_;
  X11Client x_;
  TestDir dir_;
  std::string guide_;
  std::string err_;
};

class StandaloneX11 : public ViewerX11 {
 protected:
  /// Starts lumid on `args` (the guide by default) in the test's directory
  /// and waits for its window titled `title` to show the contents topic
  /// with the page view focused.
  Window startStandalone(std::vector<std::string> args = {}, const std::string& title = "Guide Contents",
                         uint32_t colour = kContentsColour) {
    if (args.empty()) args.push_back(guide_);
    viewer_ = std::make_unique<ChildProcess>(LumidPath(), args, "/dev/null", err_, dir_.path());
    Window w = 0;
    HelpServerClient::waitFor([&] { return (w = client_.findWindow(title)) != 0; });
    if (w) {
      shows(w, colour);
      // The page view takes the focus 150 ms after it is shown.
      pageFocused(w);
    }
    return w;
  }
  /// Alt+S typed as a keyboard sends it, a key-down and a key-up held
  /// apart for a while (`down` and `up`: xdotool commands), opens the
  /// Search dialog and no pull-down menu, and the letters typed next reach
  /// the dialog's edit line; Escape closes it. False with the reason in
  /// `why`.
  bool searchByHeldKeys(Window w, const std::string& down, int holdMs, const std::string& up, std::string* why) {
    auto fail = [why](const char* reason) {
      *why = reason;
      return false;
    };
    runCommand("xdotool " + down + " sleep " + std::to_string(holdMs / 1000.0) + " " + up);
    Window search = 0;
    if (!HelpServerClient::waitFor([&] { return (search = client_.findWindow("Search")) != 0; }))
      return fail("no Search dialog");
    if (!HelpServerClient::waitFor([&] { return x_.focusWithin(search); }))
      return fail("the Search dialog has no focus");
    if (MenuPosted(client_.display())) return fail("a pull-down menu is posted");
    // (Counted only now: the dialog filters once as it opens, by the text
    // kept from the last time.)
    const int searches = CountLines(trace(), "lumid: search 2");
    runCommand("xdotool type --delay 50 fax");
    if (!traced("lumid: search 2", searches + 1)) return fail("the typed letters missed the edit line");
    if (MenuPosted(client_.display())) return fail("a pull-down menu is posted after typing");
    runCommand("xdotool key Escape");
    if (!client_.waitForNothing("Search")) return fail("Escape left the Search dialog up");
    if (!pageFocused(w)) return fail("the page view did not get the focus back");
    return true;
  }
  /// Alt+S held from none to 100 ms, the keys pressed together or Alt
  /// first, and released S first (as typing does) or Alt first.
  void searchByHeldAltS(Window w) {
    struct Way {
      const char* down;
      const char* up;
    } const ways[] = {{"keydown alt+s", "keyup s keyup alt"},
                      {"keydown alt keydown s", "keyup s keyup alt"},
                      {"keydown alt keydown s", "keyup alt keyup s"}};
    for (const Way& way : ways)
      for (int holdMs : {0, 20, 50, 100}) {
        std::string why;
        // The first row that fails tells it all; the rest would wait as long.
        ASSERT_TRUE(searchByHeldKeys(w, way.down, holdMs, way.up, &why))
            << way.down << ", " << holdMs << " ms, " << way.up << ": " << why << "\n" << trace();
      }
  }
  std::unique_ptr<ChildProcess> viewer_;
};
