// lumid under a real window manager (twm, started by with_xvfb --wm; these
// tests run only there): restoring after full screen puts the window back
// where it was, the keys typed after Alt+S reach the Search dialog without
// focusing it by hand, and its underlined letters press its buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/help_viewer/viewer_fixture.h"

namespace {

// True once the window manager has put a frame around `w`.
bool Framed(Display* d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return false;
  if (kids) XFree(kids);
  return parent != root;
}

std::string IconName(Display* d, Window w) {
  char* name = nullptr;
  std::string out;
  if (XGetIconName(d, w, &name) && name) {
    out = name;
    XFree(name);
  }
  return out;
}

using UnderWindowManagerServer = ViewerX11;

TEST_F(UnderWindowManagerServer, RestoreAfterFullScreenReturnsToThePlace) {
  ASSERT_TRUE(client_.start(LumidPath(), err_, "t", dir_.path()).received) << trace();
  Window v = client_.viewerWindow();
  client_.send({"OPENFILE " + guide_ + " 1"});
  ASSERT_TRUE(shows(v, kContentsColour)) << trace();
  ASSERT_TRUE(HelpServerClient::waitFor([&] { return Framed(client_.display(), v); }));
  const std::vector<int> before = client_.geometry(v);
  auto place = [&] {
    const std::vector<int> g = client_.geometry(v);
    return std::to_string(g[0]) + "," + std::to_string(g[1]) + " " + std::to_string(g[2]) + "x" +
           std::to_string(g[3]);
  };
  for (int round = 1; round <= 3; ++round) {
    client_.send({"SHOW 3"});
    EXPECT_TRUE(HelpServerClient::waitFor([&] {
      const std::vector<int> g = client_.geometry(v);
      return g[2] == 1280 && g[3] == 1024;
    })) << "round " << round << ": " << place();
    client_.send({"SHOW 9"});
    EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.geometry(v) == before; }))
        << "round " << round << ": " << place();
  }
  // Both in one property: the window ends where it was.
  client_.send({"SHOW 3", "SHOW 9", "CAPTION both"});
  ASSERT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "both"; })) << trace();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.geometry(v) == before; })) << place();
  // The icon is named as the window.
  EXPECT_EQ(IconName(client_.display(), v), "both");
  client_.send({"CLOSE"});
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
}

class UnderWindowManagerStandalone : public StandaloneX11 {
 protected:
  // Keys go wherever the keyboard focus is: nothing is focused by hand.
  static void keys(const std::string& what) { runCommand("xdotool " + what); }
};

TEST_F(UnderWindowManagerStandalone, SearchByAltSAndTheDialogsMnemonics) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  EXPECT_EQ(IconName(client_.display(), w), "Guide Contents");
  const WinGeometry g = x_.geometry(w);
  keys("mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2));
  ASSERT_TRUE(pageFocused(w)) << trace();
  const int histories = CountLines(trace(), "lumid: history");

  // Alt+S opens the dialog, which takes the keyboard (no menu does), and
  // every key typed next reaches its edit line.
  keys("key alt+s");
  Window search = 0;
  ASSERT_TRUE(HelpServerClient::waitFor([&] { return (search = client_.findWindow("Search")) != 0; })) << trace();
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return x_.focusWithin(search); }));
  EXPECT_FALSE(MenuPosted(client_.display()));
  keys("type --delay 50 fax");
  EXPECT_TRUE(traced("lumid: search 2")) << trace();
  // Alt+A: Show All.
  keys("key alt+a");
  EXPECT_TRUE(traced("lumid: search 3", 2)) << trace();
  // Alt+C: Cancel, not the Contents accelerator of the main window.
  keys("key alt+c");
  EXPECT_TRUE(client_.waitForNothing("Search")) << trace();
  EXPECT_EQ(CountLines(trace(), "lumid: history"), histories) << trace();

  // Alt+G: Go to the topic chosen.
  ASSERT_TRUE(pageFocused(w)) << trace();
  keys("key alt+s");
  ASSERT_TRUE(HelpServerClient::waitFor([&] { return (search = client_.findWindow("Search")) != 0; })) << trace();
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return x_.focusWithin(search); }));
  keys("type --delay 50 printer");
  EXPECT_TRUE(traced("lumid: search 1")) << trace();
  keys("key alt+g");
  EXPECT_TRUE(shows(w, kSevenColour)) << trace();
  EXPECT_TRUE(client_.waitForNothing("Search")) << trace();
  client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

// Alt+S as a keyboard sends it: a key-down and a key-up apart.
TEST_F(UnderWindowManagerStandalone, AltSHeldOpensSearchAndNoMenu) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  const WinGeometry g = x_.geometry(w);
  keys("mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2));
  ASSERT_TRUE(pageFocused(w)) << trace();
  searchByHeldAltS(w);
  client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

}  // namespace
