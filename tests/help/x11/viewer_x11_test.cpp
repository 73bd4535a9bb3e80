// The real lumid under Xvfb, driven from this process: as a help server
// through its property and client messages (tests/support/help_viewer),
// and standalone through keys and clicks (xdotool). Which topic is shown
// is told by the colour of its image; the framework's debug trace (the
// debugOn resource) shows the history and scroll state.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/help_viewer/guide_file.h"
#include "tests/support/help_viewer/help_server_client.h"
#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace {

std::string LumidPath() {
  char self[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = std::string(self, n > 0 ? static_cast<size_t>(n) : 0);
  dir = dir.substr(0, dir.rfind('/'));
  return dir + "/../../bin/lumid";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int CountLines(const std::string& text, const std::string& line) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l == line) ++n;
  return n;
}

class ViewerX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(client_.display()) << "no X display";
    guide_ = dir_.write("guide.vlh", GuideHelpFile());
    // The trace of the framework, and LeakSanitizer quiet about the X libraries.
    setenv("XENVIRONMENT", dir_.write("resources", "Lumid*debugOn: true\n").c_str(), 1);
    setenv("LSAN_OPTIONS",
           ("suppressions=" + std::string(VL_TEST_SUPPORT_DIR) + "/x11/lsan_x_libraries.supp:print_suppressions=0")
               .c_str(),
           1);
    err_ = dir_.file("err");
  }
  std::string trace() { return ReadFile(err_); }
  bool traced(const std::string& line, int times = 1) {
    return HelpServerClient::waitFor([&] { return CountLines(trace(), line) >= times; });
  }
  bool shows(Window w, uint32_t colour) {
    return HelpServerClient::waitFor([&] { return client_.countColour(w, colour) >= 24 * 24; });
  }

  HelpServerClient client_;
  TestDir dir_;
  std::string guide_;
  std::string err_;
};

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
  EXPECT_EQ(trace().find("X Error"), std::string::npos) << trace();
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

// A command that arrives while the "Page Not Found" box is up waits for it.
TEST_F(ViewerX11, CommandsWaitForTheMessageBox) {
  ASSERT_TRUE(client_.start(LumidPath(), err_).received) << trace();
  Window v = client_.viewerWindow();
  client_.send({"OPENFILE " + guide_ + " 1", "JUMPTOSTRING nosuch"});
  Window box = 0;
  ASSERT_TRUE(HelpServerClient::waitFor([&] { return (box = client_.findWindow("Message")) != 0; })) << trace();
  client_.send({"CAPTION after"});
  usleep(500 * 1000);
  EXPECT_EQ(client_.title(v), "Guide Contents");
  EXPECT_EQ(runCommand("xdotool windowfocus --sync " + std::to_string(box) + " key Return"), 0);
  EXPECT_TRUE(HelpServerClient::waitFor([&] { return client_.title(v) == "after"; })) << trace();
  EXPECT_TRUE(shows(v, kContentsColour));
}

}  // namespace
