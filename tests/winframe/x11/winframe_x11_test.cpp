// The framework layer under Xvfb: the probe program (probe.cpp) driven with
// real key presses and clicks from xdotool, looked at through our own X
// connection.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"
#include "tests/support/x11/child_process.h"
#include "tests/support/x11/icon_fixture.h"
#include "tests/support/x11/x11_client.h"

#include <X11/Xutil.h>  // after gtest: its macros clash with gtest's names

namespace {

const char kTitle[] = "winframe probe";
constexpr uint32_t kAlpha = 0x0AC80A;  // RGB(10, 200, 10)
constexpr uint32_t kBeta = 0x0A0AC8;   // RGB(10, 10, 200)

class WinframeX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.connected());
    dir_.write("guide.vlh", "");
    dir_.write("notes.txt", "");
    probe_ = std::make_unique<ChildProcess>(VL_PROBE, std::vector<std::string>{}, dir_.file("out"), dir_.file("err"),
                                            dir_.path());
    win_ = x_.waitForWindow(kTitle, 30000);
    ASSERT_NE(win_, 0u);
    // Keys go to the window under the pointer (no window manager runs).
    WinGeometry g = x_.geometry(win_);
    xdotool("mousemove " + std::to_string(g.x + g.width / 2) + " " + std::to_string(g.y + g.height / 2));
  }
  static void xdotool(const std::string& args) { ASSERT_EQ(runCommand("xdotool " + args), 0) << args; }
  // Waits (bounded) until the probe has printed `text`.
  bool printed(const std::string& text, int seconds = 5) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (readWholeFile(dir_.file("out")) == text) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "printed: \"" << readWholeFile(dir_.file("out")) << "\", expected \"" << text << "\"";
    return false;
  }
  ColourBox box(uint32_t rgb) {
    ColourBox b;
    for (int i = 0; i < 300 && !b.found; ++i) {
      b = X11Client::findColour(x_.capture(win_), rgb);
      if (!b.found) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return b;
  }

  // Clicks the first place on the screen that shows `text` in the menus'
  // font and colours.
  bool clickText(const std::string& text) {
    RgbImage ref = x_.renderTextIn("fixed", text, 0x000000, 0xC0C0C0);
    int x = 0, y = 0;
    for (int i = 0; i < 30; ++i) {
      if (X11Client::findImage(x_.capture(x_.root()), ref, &x, &y)) {
        xdotool("mousemove " + std::to_string(x + ref.width / 2) + " " + std::to_string(y + ref.height / 2) +
                " click 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  X11Client x_;
  TestDir dir_;
  std::unique_ptr<ChildProcess> probe_;
  Window win_ = 0;
};

}  // namespace

TEST_F(WinframeX11, ApplicationNameIsTheClassAndFallbacksApply) {
  EXPECT_EQ(x_.stringListProperty(win_, "WM_CLASS"), (std::vector<std::string>{"winframe_probe", "Probe"}));
  // With a maximise box in the style, the hints carry it.
  std::vector<long> hints = x_.cardinalProperty(win_, "_MOTIF_WM_HINTS");
  ASSERT_GE(hints.size(), 3u);
  EXPECT_EQ(hints[1] & 16, 16);
  EXPECT_EQ(hints[2] & 64, 64);
  // The menu bar's grey comes from the fallback resources.
  uint32_t grey = 0;
  for (int i = 0; i < 300 && grey != 0xC0C0C0u; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    RgbImage shot = x_.capture(win_);
    grey = shot.at(shot.width - 3, 3);
  }
  EXPECT_EQ(grey, 0xC0C0C0u);
}

TEST_F(WinframeX11, AcceleratorKeysSendTheirCommandsToTheMainFrame) {
  xdotool("key alt+s");
  ASSERT_TRUE(printed("command 66\n"));
  xdotool("key alt+shift+s");
  ASSERT_TRUE(printed("command 66\ncommand 66\n"));
  xdotool("key ctrl+s s alt+c");  // only the last one is an accelerator
  ASSERT_TRUE(printed("command 66\ncommand 66\ncommand 65\n"));
}

TEST_F(WinframeX11, MenuItemsReachTheFrameOrTheirBoundHandler) {
  // Help, About is bound to a handler of its own; Move, Back starts
  // disabled; Move, Contents and File, Exit go to the frame, and Exit ends
  // the event loop with status 0.
  struct Step {
    const char* menu;  // text of the menu title, without its mnemonic letter
    const char* item;  // likewise for the item
    const char* printed;
  } steps[] = {
      {"elp", "bout", "about 110\n"},
      {"ove", "ontents", "about 110\ncommand 65\n"},
      {"ile", "it", "about 110\ncommand 65\ncommand 61\n"},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(clickText(s.menu)) << s.menu;
    if (std::string(s.menu) == "ove") {
      // The disabled item is drawn greyed, not in the menu's black.
      int x, y;
      EXPECT_FALSE(X11Client::findImage(x_.capture(x_.root()), x_.renderTextIn("fixed", "ack", 0, 0xC0C0C0), &x, &y));
    }
    ASSERT_TRUE(clickText(s.item)) << s.item;
    EXPECT_TRUE(printed(s.printed)) << s.item;
  }
  EXPECT_EQ(probe_->waitExit(10), 0);
}

TEST_F(WinframeX11, SideLayoutsPlaceButtonsBehindMarginsAndClicksReachTheParent) {
  ColourBox a = box(kAlpha);
  ColourBox b = box(kBeta);
  ASSERT_TRUE(a.found);
  ASSERT_TRUE(b.found);
  // Same row, side by side: Beta starts where Alpha's 80 pixels end.
  EXPECT_EQ(a.top, b.top);
  EXPECT_EQ(b.left - a.left, 80);
  WinGeometry g = x_.geometry(win_);
  xdotool("mousemove " + std::to_string(g.x + (b.left + b.right) / 2) + " " +
          std::to_string(g.y + (b.top + b.bottom) / 2) + " click 1");
  ASSERT_TRUE(printed("strip 101\n"));
}

TEST_F(WinframeX11, ScrollBarActionsReachTheScroller) {
  // The scroll bar stands at the right edge of the pane, which fills the
  // window below the strip: its arrows are at the top and bottom.
  WinGeometry g = x_.geometry(win_);
  int barX = g.x + g.width - 6;
  auto click = [&](int y) { xdotool("mousemove " + std::to_string(barX) + " " + std::to_string(y) + " click 1"); };
  click(g.y + g.height - 6);  // down arrow
  ASSERT_TRUE(printed("line 1\n"));
  click(g.y + g.height - 30);  // the trough below the slider
  ASSERT_TRUE(printed("line 1\npage 4\n"));
  click(g.y + g.height - 30);
  click(g.y + g.height - 30);  // 7 + 3 is cut at the maximum, 10
  ASSERT_TRUE(printed("line 1\npage 4\npage 7\npage 10\n"));
  click(g.y + g.height - 6);  // at the maximum: the position does not move, nothing is called
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(readWholeFile(dir_.file("out")), "line 1\npage 4\npage 7\npage 10\n");
}

TEST_F(WinframeX11, ModalDialogFromItsResource) {
  struct Case {
    const char* name;
    const char* typed;     // typed into the edit field, which has the focus
    const char* finish;    // "close" sends the window manager's close
    const char* printed;
  } cases[] = {
      {"Return presses the default button", "be", "Return", "dialog 1 text=be sel=1\n"},
      {"Escape presses the cancel button", "x", "Escape", "dialog 2 text=x sel=1\n"},
      {"closing the window cancels", "", "close", "dialog 2 text= sel=1\n"},
      // The buttons' underlined letters with Alt press them; the letter
      // does not go into the edit field.
      {"Alt+G presses Go", "ga", "alt+g", "dialog 1 text=ga sel=1\n"},
      {"Alt+C presses Cancel", "c", "alt+c", "dialog 2 text=c sel=1\n"},
  };
  std::string expected = "";
  for (const Case& c : cases) {
    xdotool("windowfocus --sync " + std::to_string(win_));
    xdotool("key alt+d");
    expected += "command 67\n";
    Window dialog = x_.waitForWindow("Probe search", 30000);
    ASSERT_NE(dialog, 0u) << c.name;
    // Dialog units in the template's font decide the size.
    WinGeometry g = x_.geometry(dialog);
    EXPECT_GT(g.width, 188) << c.name;
    EXPECT_GT(g.height, 170) << c.name;
    xdotool("windowfocus --sync " + std::to_string(dialog));
    if (*c.typed) xdotool(std::string("type ") + c.typed);
    if (std::string(c.finish) == "close")
      x_.sendDeleteWindow(dialog);
    else
      xdotool(std::string("key ") + c.finish);
    expected += c.printed;
    EXPECT_TRUE(printed(expected)) << c.name;
    EXPECT_TRUE(x_.waitForNoWindow("Probe search", 5000)) << c.name;
  }
}

TEST_F(WinframeX11, MessageBoxWaitsForItsAnswer) {
  xdotool("windowfocus --sync " + std::to_string(win_));
  xdotool("key alt+i");
  Window box = x_.waitForWindow("Message", 30000);
  ASSERT_NE(box, 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(readWholeFile(dir_.file("out")), "command 68\n");  // still waiting
  xdotool("windowfocus --sync " + std::to_string(box));
  xdotool("key Return");
  EXPECT_TRUE(printed("command 68\nbox 0\n"));
}

TEST_F(WinframeX11, FileSelectionFiltersAndReturnsThePath) {
  xdotool("windowfocus --sync " + std::to_string(win_));
  xdotool("key alt+o");
  Window box = x_.waitForWindow("Select File", 30000);
  ASSERT_NE(box, 0u);
  // The file list shows the help file only (once the dialog has read the
  // directory, which takes a moment on a busy machine).
  RgbImage shot;
  int x, y;
  auto shows = [&](const char* name) {
    return X11Client::findImage(shot, x_.renderTextIn("fixed", name, 0x000000, 0xFFFFFF), &x, &y) ||
           X11Client::findImage(shot, x_.renderTextIn("fixed", name, 0x000000, 0xC0C0C0), &x, &y);
  };
  bool listed = false;
  for (int i = 0; i < 300 && !listed; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    shot = x_.capture(box);
    listed = shows("guide.vlh");
  }
  EXPECT_TRUE(listed);
  EXPECT_FALSE(shows("notes.txt"));
  // The selection field holds the directory: the name typed completes it.
  xdotool("windowfocus --sync " + std::to_string(box));
  xdotool("type guide.vlh");
  xdotool("key Return");
  EXPECT_TRUE(printed("command 69\nfile 1 " + dir_.path() + "/guide.vlh\n"));
  xdotool("windowfocus --sync " + std::to_string(win_));
  xdotool("key alt+o");
  box = x_.waitForWindow("Select File", 30000);
  ASSERT_NE(box, 0u);
  x_.sendDeleteWindow(box);
  EXPECT_TRUE(printed("command 69\nfile 1 " + dir_.path() + "/guide.vlh\ncommand 69\nfile 0 \n"));
}

TEST_F(WinframeX11, IconResourceBecomesTheWindowIcon) {
  // WM_HINTS: flags, input, initial state, icon pixmap, icon window, x, y, icon mask, group.
  std::vector<long> hints = x_.cardinalProperty(win_, "WM_HINTS");
  ASSERT_GE(hints.size(), 8u);
  ASSERT_EQ(hints[0] & (IconPixmapHint | IconMaskHint), IconPixmapHint | IconMaskHint);
  RgbImage icon = x_.capture(static_cast<Window>(hints[3]));
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  // The fixture's colour index is column / 2.
  EXPECT_EQ(icon.at(4, 0), iconfixture::paletteRgb(2));
  EXPECT_EQ(icon.at(31, 31), iconfixture::paletteRgb(15));
  // A missing icon is reported in the framework's words.
  EXPECT_EQ(readWholeFile(dir_.file("err")), "zIcon::zIcon Unable to find icon with resId(301)\n");
}

// The icon is named as the window, and follows its title.
TEST_F(WinframeX11, IconIsNamedAsTheWindow) {
  auto iconName = [&] {
    char* name = nullptr;
    std::string out;
    if (XGetIconName(x_.display(), win_, &name) && name) {
      out = name;
      XFree(name);
    }
    return out;
  };
  EXPECT_EQ(iconName(), kTitle);
  xdotool("key alt+t");  // the probe's title changes
  EXPECT_TRUE(printed("command 70\n"));
  EXPECT_NE(x_.waitForWindow("winframe probe retitled", 5000), 0u);
  EXPECT_EQ(iconName(), "winframe probe retitled");
}

TEST_F(WinframeX11, WindowManagerCloseQuitsTheMainFrame) {
  x_.sendDeleteWindow(win_);
  EXPECT_EQ(probe_->waitExit(10), 0);
  EXPECT_TRUE(x_.waitForNoWindow(kTitle, 5000));
}
