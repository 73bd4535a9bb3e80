// The real lumid under Xvfb, driven from this process: as a help server
// through its property and client messages (tests/support/help_viewer),
// and standalone through keys and clicks (xdotool). Which topic is shown
// is told by the colour of its image; the framework's debug trace (the
// debugOn resource) shows the history and scroll state.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/help_viewer/viewer_fixture.h"

#include <X11/Xatom.h>  // after gtest: its macros clash with gtest's names

namespace {

TEST_F(ViewerX11, ServerStartsOpensJumpsAndCloses) {
  ServerMessage start = client_.start(LumidPath(), err_);
  ASSERT_TRUE(start.received) << trace();
  EXPECT_EQ(start.type, XInternAtom(client_.display(), "_MOTIF_WM_MESSAGES", True));
  EXPECT_EQ(start.format, 32);
  EXPECT_EQ(static_cast<Atom>(start.data[0]), client_.serverAtom());
  EXPECT_EQ(start.data[1], 0);
  EXPECT_EQ(start.data[2], 1);
  EXPECT_EQ(start.data[4], 0);
  Window v = client_.viewerWindow();
  ASSERT_NE(v, 0u);
  // No title before a file or CAPTION gives one.
  EXPECT_EQ(client_.title(v), "");

  client_.send({"OPENFILE " + guide_ + " 1", "JUMPTOSTRING intro#"});
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "Guide Contents"; })) << client_.title(v);
  EXPECT_TRUE(shows(v, kSendingColour)) << trace();
  EXPECT_FALSE(client_.propertyPresent());

  struct Step {
    std::string command;
    uint32_t colour;  // the image then shown
  } steps[] = {{"[JUMPTONUMBER -1]", kContentsColour},
               {"JUMPTONUMBER 7", kSevenColour},
               {"JUMPTOSTRING INTRO.HTM", kSendingColour}};
  for (const Step& s : steps) {
    client_.send({s.command});
    EXPECT_TRUE(shows(v, s.colour)) << s.command;
  }
  // Navigation leaves the title alone; CAPTION sets it.
  EXPECT_EQ(client_.title(v), "Guide Contents");
  client_.send({"CAPTION \"a b\""});
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "a b"; }));
  client_.send({"CAPTION a b"});
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "a"; }));

  client_.send({"MOVE 10 20 400 300"});
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.geometry(v) == std::vector<int>{10, 20, 400, 300}; }));
  client_.send({"MOVE 30 40 420"});  // no height: at least 1, and no X error
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.geometry(v) == std::vector<int>{30, 40, 420, 1}; }));

  client_.send({"close", "CLOSE"});
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
  EXPECT_FALSE(client_.waitMessage(1000).received);
  EXPECT_EQ(CountLines(trace(), "lumid: command close"), 1);
  EXPECT_EQ(trace().find("zApp: X error"), std::string::npos) << trace();
}

TEST_F(ViewerX11, WindowManagerCloseSendsTheEndMessage) {
  ASSERT_TRUE(client_.start(LumidPath(), err_).received) << trace();
  // Before any file: the page commands do nothing and do not fail.
  client_.send({"SHOW 1", "JUMPTOSTRING x", "OPENFILE " + dir_.file("missing.vlh") + " 1", "CAPTION ready"});
  Window v = client_.viewerWindow();
  ASSERT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "ready"; })) << trace();
  client_.closeLikeWindowManager(v);
  ServerMessage end = client_.waitMessage(10000);
  ASSERT_TRUE(end.received);
  EXPECT_EQ(static_cast<Atom>(end.data[0]), client_.serverAtom());
  EXPECT_EQ(end.data[1], 0);
  EXPECT_EQ(end.data[2], 2);
  EXPECT_EQ(end.data[3], 0);
  EXPECT_EQ(end.data[4], 0);
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
}

TEST_F(ViewerX11, PropertiesOfAnyLengthRunEachCommandOnce) {
  ASSERT_TRUE(client_.start(LumidPath(), err_).received) << trace();
  Window v = client_.viewerWindow();
  std::vector<std::string> commands;
  for (int i = 0; i < 300; ++i) commands.push_back("CAPTION t" + std::to_string(i));  // about 3,000 bytes
  client_.send(commands);
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "t299"; })) << client_.title(v);
  // A property of another type, and an empty first command, do nothing.
  client_.sendBytes("CAPTION int", XA_INTEGER);
  client_.sendBytes(std::string("\0CAPTION empty\0", 15), XA_STRING);
  client_.send({"CAPTION last"});
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "last"; }));
  const std::string t = trace();
  for (int i : {0, 150, 299}) EXPECT_EQ(CountLines(t, "lumid: command CAPTION t" + std::to_string(i)), 1) << i;
  EXPECT_EQ(t.find("CAPTION int"), std::string::npos);
  EXPECT_EQ(t.find("CAPTION empty"), std::string::npos);
}

// A FIFO, a directory or a device named as the help file is no help file:
// the viewer neither blocks on it nor reads it, and goes on answering.
TEST_F(ViewerX11, SpecialFilesAreNoHelpFiles) {
  ASSERT_EQ(::mkfifo(dir_.file("fifo.vlh").c_str(), 0600), 0);
  ASSERT_TRUE(client_.start(LumidPath(), err_).received) << trace();
  Window v = client_.viewerWindow();
  client_.send({"OPENFILE " + dir_.file("fifo.vlh") + " 1", "OPENFILE " + dir_.path() + " 1", "OPENFILE /dev/zero 1",
                "CAPTION answered"});
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "answered"; })) << trace();
  // A file opened afterwards is shown as usual.
  client_.send({"OPENFILE " + guide_ + " 1"});
  EXPECT_TRUE(shows(v, kContentsColour)) << trace();
  client_.send({"CLOSE"});
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
}

TEST_F(StandaloneX11, AFifoOnTheCommandLineIsNoHelpFile) {
  ASSERT_EQ(::mkfifo(dir_.file("fifo.vlh").c_str(), 0600), 0);
  viewer_ = std::make_unique<ChildProcess>(LumidPath(), std::vector<std::string>{dir_.file("fifo.vlh")}, "/dev/null",
                                           err_, dir_.path());
  // The window comes up, empty, with the title it has without a file.
  Window w = 0;
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return (w = client_.findWindow("&Vostrel")) != 0; })) << trace();
  if (w) client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

// One command property of a megabyte: the viewer reads a bounded part of
// it, runs the whole commands in that part once, says that the rest is
// ignored, and goes on answering.
TEST_F(ViewerX11, ALongPropertyIsReadOnlyInPart) {
  ASSERT_TRUE(client_.start(LumidPath(), err_).received) << trace();
  Window v = client_.viewerWindow();
  client_.send({"CAPTION first", "CAPTION " + std::string(1 << 20, 'x'), "CAPTION beyond"});
  EXPECT_TRUE(traced("lumid: command CAPTION first")) << trace();
  client_.send({"CAPTION after"});
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "after"; })) << trace();
  const std::string t = trace();
  EXPECT_EQ(CountLines(t, "lumid: command CAPTION first"), 1) << t.substr(0, 2000);
  EXPECT_EQ(t.find("CAPTION xxxx"), std::string::npos);
  EXPECT_EQ(t.find("CAPTION beyond"), std::string::npos);
  EXPECT_NE(t.find("lumid: command property longer than 65536 bytes: the rest is ignored"), std::string::npos)
      << t.substr(0, 2000);
  client_.send({"CLOSE"});
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
}

// A command that arrives while the "Page Not Found" box is up waits for it.
TEST_F(ViewerX11, CommandsWaitForTheMessageBox) {
  ASSERT_TRUE(client_.start(LumidPath(), err_).received) << trace();
  Window v = client_.viewerWindow();
  client_.send({"OPENFILE " + guide_ + " 1", "JUMPTOSTRING nosuch"});
  Window box = 0;
  ASSERT_TRUE(HelpServerClient::waitFor([&] { return (box = client_.findWindow("Message")) != 0; })) << trace();
  client_.send({"CAPTION after"});
  // The viewer takes the property at once, but keeps its command.
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return !client_.propertyPresent(); }));
  EXPECT_EQ(client_.title(v), "Guide Contents");
  EXPECT_EQ(runCommand("xdotool windowfocus --sync " + std::to_string(box) + " key Return"), 0);
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "after"; })) << trace();
  EXPECT_TRUE(shows(v, kContentsColour));
}

TEST_F(StandaloneX11, OpensAtItsPlaceWithMenuAndButtons) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  // 1280 x 1024: at (640, 64), 576 x 768.
  EXPECT_EQ(client_.geometry(w), (std::vector<int>{640, 64, 576, 768}));
  EXPECT_GT(client_.countColour(w, 0xC0C0C0), 576 * 29);  // menu bar and button bar
  EXPECT_GT(client_.countColour(w, 0xFFFFFF), 400 * 400);  // the page
  EXPECT_EQ(screenshot(w, "main.png"), "576x768");
  client_.closeLikeWindowManager(w);
  EXPECT_EQ(viewer_->waitExit(10), 0) << trace();
}

TEST_F(StandaloneX11, AcceleratorsLinksAndHistory) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  struct Step {
    const char* keys;
    uint32_t colour;
    const char* traceLine;  // expected once more after the step, or null
  } steps[] = {
      {"alt+n", kSendingColour, "lumid: history 2"},
      {"alt+n", kSevenColour, "lumid: history 3"},
      {"alt+b", kSendingColour, nullptr},
      {"alt+shift+c", kContentsColour, nullptr},
      {"alt+b", kContentsColour, "lumid: back off"},  // Back after Contents skips the page shown before it
      {"alt+b", kContentsColour, nullptr},            // Back at depth 1 does nothing
      {"alt+p", kSevenColour, "lumid: history 2"},
  };
  for (const Step& s : steps) {
    int before = s.traceLine ? CountLines(trace(), s.traceLine) : 0;
    key(w, s.keys);
    EXPECT_TRUE(shows(w, s.colour)) << s.keys;
    if (s.traceLine) {
      EXPECT_TRUE(traced(s.traceLine, before + 1)) << s.keys << "\n" << trace();
    }
  }
  key(w, "alt+c");
  ASSERT_TRUE(shows(w, kContentsColour));
  // The link line lies below the image line, from the left margin on.
  ColourBox image = X11Client::findColour(x_.capture(w), kContentsColour);
  ASSERT_TRUE(image.found);
  const int linkY = image.bottom + 8;
  const int shownBefore = CountLines(trace(), "lumid: topic 5");
  clickAt(w, 12, linkY, 5);  // the wheel scrolls, it never follows a link
  EXPECT_TRUE(traced("lumid: top 1 of 19")) << trace();
  key(w, "Home");
  ASSERT_TRUE(shows(w, kContentsColour));
  clickAt(w, 12, linkY, 3);
  // Keys after the click: once they have acted, so has the click.
  const int tops = CountLines(trace(), "lumid: top 0 of 19");
  key(w, "Down Home");
  EXPECT_TRUE(traced("lumid: top 0 of 19", tops + 1)) << trace();
  EXPECT_EQ(CountLines(trace(), "lumid: topic 5"), shownBefore);
  // The link cursor switches on entering a link, not at every motion in it.
  runCommand("xdotool mousemove --window " + std::to_string(w) + " 200 " + std::to_string(linkY + 300));
  EXPECT_TRUE(HelpServerClient::waitFor([&] {
    const std::string t = trace();
    return t.rfind("lumid: cursor arrow") > t.rfind("lumid: cursor link") || t.find("lumid: cursor link") == std::string::npos;
  }));
  const int links = CountLines(trace(), "lumid: cursor link");
  runCommand("xdotool mousemove --window " + std::to_string(w) + " 12 " + std::to_string(linkY));
  EXPECT_TRUE(traced("lumid: cursor link", links + 1)) << trace();
  runCommand("xdotool mousemove --window " + std::to_string(w) + " 20 " + std::to_string(linkY));
  // Leaving the link afterwards: once the arrow is back, the move within it is through.
  const int arrows = CountLines(trace(), "lumid: cursor arrow");
  runCommand("xdotool mousemove --window " + std::to_string(w) + " 200 " + std::to_string(linkY + 300));
  EXPECT_TRUE(traced("lumid: cursor arrow", arrows + 1)) << trace();
  EXPECT_EQ(CountLines(trace(), "lumid: cursor link"), links + 1);
  clickAt(w, 20, linkY, 1);
  EXPECT_TRUE(shows(w, kSendingColour)) << trace();
  EXPECT_EQ(client_.title(w), "Guide Contents");
}

TEST_F(StandaloneX11, KeysScrollByRecords) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  struct Step {
    const char* keys;
    const char* traceLine;
  } steps[] = {{"Down", "lumid: top 1"}, {"Down Down", "lumid: top 3"}, {"End", nullptr}, {"Home", "lumid: top 0"}};
  for (const Step& s : steps) {
    key(w, s.keys);
    if (s.traceLine) {
      EXPECT_TRUE(HelpServerClient::waitFor([&] { return trace().find(s.traceLine) != std::string::npos; }))
          << s.keys << "\n" << trace();
    }
  }
  // After End the image line is gone; after Home it is back.
  EXPECT_TRUE(shows(w, kContentsColour));
  key(w, "End");
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.countColour(w, kContentsColour) == 0; }));
  key(w, "Home");
  EXPECT_TRUE(shows(w, kContentsColour));
}

TEST_F(StandaloneX11, SearchDialogFindsTopicsByKeyword) {
  Window w = startStandalone();
  ASSERT_NE(w, 0u) << trace();
  Window search = openSearch(w);
  ASSERT_NE(search, 0u) << trace();
  EXPECT_NE(screenshot(search, "search.png"), "");
  runCommand("xdotool windowfocus --sync " + std::to_string(search) + " type 'fax send'");
  EXPECT_TRUE(traced("lumid: search 2")) << trace();
  runCommand("xdotool windowfocus --sync " + std::to_string(search) + " key Return");
  EXPECT_TRUE(shows(w, kSendingColour)) << trace();
  EXPECT_TRUE(client_.waitForNothing("Search"));
  // Opened again, the kept text comes back and filters at once. First the
  // focus goes back to the page (150 ms after the dialog closed), so that
  // it does not move while the test types into the new dialog.
  EXPECT_TRUE(pageFocused(w));
  search = openSearch(w);
  ASSERT_NE(search, 0u);
  EXPECT_TRUE(traced("lumid: search 2", 2)) << trace();
  runCommand("xdotool windowfocus --sync " + std::to_string(search) + " type printer");
  EXPECT_TRUE(traced("lumid: search 1")) << trace();
  runCommand("xdotool windowfocus --sync " + std::to_string(search) + " key Return");
  EXPECT_TRUE(shows(w, kSevenColour)) << trace();
}

}  // namespace
