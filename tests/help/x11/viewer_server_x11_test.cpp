// lumid as a help server under Xvfb, driven by a separate client (this
// process): the show modes, a client that goes away first, re-opening the
// file shown, and the accelerator keys, which work without a menu bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/help_viewer/viewer_fixture.h"

#include <X11/Xutil.h>  // after gtest: its macros clash with gtest's names

namespace {

class ServerX11 : public ViewerX11 {
 protected:
  /// Starts the viewer in the test's directory and opens the guide with
  /// its page shown.
  Window startWithGuide() {
    if (!client_.start(LumidPath(), err_, "t", dir_.path()).received) return 0;
    Window v = client_.viewerWindow();
    client_.send({"OPENFILE " + guide_ + " 1"});
    return shows(v, kContentsColour) ? v : 0;
  }
};

TEST_F(ServerX11, ShowModesAskTheWindowManager) {
  client_.watchRoot();
  Window v = startWithGuide();
  ASSERT_NE(v, 0u) << trace();
  const Atom changeState = XInternAtom(client_.display(), "WM_CHANGE_STATE", False);
  // No window manager runs: the requests themselves are what can be seen.
  for (int mode : {2, 6, 7}) {
    client_.send({"SHOW " + std::to_string(mode)});
    ServerMessage m = client_.waitRootMessage(v, changeState, 10000);
    ASSERT_TRUE(m.received) << "SHOW " << mode << "\n" << trace();
    EXPECT_EQ(m.format, 32);
    EXPECT_EQ(m.data[0], IconicState) << mode;
    EXPECT_TRUE(client_.viewable(v)) << mode;
  }
  // Full screen, then back to the size and place from before: by SHOW 9,
  // and by the jumps, which restore first; twice full screen remembers
  // the place from before the first.
  const std::vector<int> before = client_.geometry(v);
  const std::vector<int> fullScreen{0, 0, 1280, 1024};
  ASSERT_NE(before, fullScreen);
  for (const std::vector<std::string>& restore : std::vector<std::vector<std::string>>{
           {"SHOW 9"}, {"JUMPTONUMBER 7"}, {"SHOW 3", "JUMPTOSTRING intro"}}) {
    client_.send({"SHOW 3"});
    EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.geometry(v) == fullScreen; })) << trace();
    client_.send(restore);
    EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.geometry(v) == before; }))
        << restore.back() << ": " << client_.geometry(v)[0] << "," << client_.geometry(v)[1] << " "
        << client_.geometry(v)[2] << "x" << client_.geometry(v)[3];
  }
  client_.send({"JUMPTONUMBER -1", "SHOW 3", "SHOW 9", "MOVE 10 20 400 300", "SHOW 0", "SHOW 5"});  // unknown modes only raise the window
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.geometry(v) == std::vector<int>{10, 20, 400, 300}; }));
  EXPECT_TRUE(traced("lumid: command SHOW 5")) << trace();
  EXPECT_TRUE(client_.viewable(v));
  EXPECT_TRUE(shows(v, kContentsColour));
  client_.send({"CLOSE"});
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
}

// The end message goes to a window that no longer exists: an X error that
// the viewer reports and survives.
TEST_F(ServerX11, ClientGoneBeforeTheEndMessage) {
  Window v = startWithGuide();
  ASSERT_NE(v, 0u) << trace();
  client_.destroyClientWindow();
  client_.closeLikeWindowManager(v);
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
  EXPECT_NE(trace().find("zApp: X error: BadWindow"), std::string::npos) << trace();
}

// The path shown is not read again: the contents are pushed on the
// history. The same file under another path is a new file.
TEST_F(ServerX11, OpeningTheFileShownAgainGoesToItsContents) {
  Window v = startWithGuide();
  ASSERT_NE(v, 0u) << trace();
  EXPECT_TRUE(traced("lumid: attached, topic 2")) << trace();
  client_.send({"JUMPTONUMBER 7"});
  ASSERT_TRUE(shows(v, kSevenColour));
  // Another file now lies under the same name; the viewer holds the old one open.
  const std::string other = dir_.write("other.vlh", OtherHelpFile());
  ASSERT_EQ(std::rename(other.c_str(), guide_.c_str()), 0);

  struct Step {
    std::string command;
    uint32_t colour;
    std::string title;
    const char* traceLine;  // seen once more after the step
  } steps[] = {
      {"OPENFILE " + guide_ + " 1", kContentsColour, "Guide Contents", "lumid: history 3"},
      {"CAPTION x", kContentsColour, "x", "lumid: command CAPTION x"},
      {"OPENFILE " + guide_ + " 0", kContentsColour, "x", "lumid: history 4"},
      {"OPENFILE guide.vlh 1", kOtherColour, "Other Contents", "lumid: attached, topic 3"},
  };
  for (const Step& s : steps) {
    const int before = CountLines(trace(), s.traceLine);
    client_.send({s.command});
    EXPECT_TRUE(traced(s.traceLine, before + 1)) << s.command << "\n" << trace();
    EXPECT_TRUE(shows(v, s.colour)) << s.command;
    EXPECT_EQ(client_.title(v), s.title) << s.command;
  }
  EXPECT_EQ(CountLines(trace(), "lumid: attached, topic 2"), 1);
  EXPECT_EQ(CountLines(trace(), "lumid: back off"), 2) << trace();  // each new file starts without Back
}

// No menu bar in this mode, yet the accelerator keys act.
TEST_F(ServerX11, AcceleratorsWorkWithoutAMenuBar) {
  Window v = startWithGuide();
  ASSERT_NE(v, 0u) << trace();
  // The shown page takes the focus (no window manager gives it to the frame).
  ASSERT_TRUE(pageFocused(v));
  struct Step {
    const char* keys;
    uint32_t colour;
  } steps[] = {{"alt+n", kSendingColour}, {"alt+shift+n", kSevenColour}, {"alt+b", kSendingColour},
               {"alt+c", kContentsColour}, {"alt+p", kSevenColour},       {"alt+f alt+shift+c", kContentsColour}};
  for (const Step& s : steps) {
    key(v, s.keys);
    EXPECT_TRUE(shows(v, s.colour)) << s.keys << "\n" << trace();
  }
  // Alt+F opened nothing: there is no File menu to post.
  EXPECT_EQ(client_.findWindow("Select File"), 0u);
  EXPECT_EQ(x_.waitForTransient(v, 0), 0u);
  Window search = openSearch(v);
  ASSERT_NE(search, 0u) << trace();
  key(search, "Escape");
  EXPECT_TRUE(client_.waitForNothing("Search"));
  client_.send({"CLOSE"});
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
}

}  // namespace
