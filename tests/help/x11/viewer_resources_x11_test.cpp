// What lumid holds in the X server, counted from this process through the
// X-Resource extension while a help-server client jumps between topics and
// the pointer enters and leaves a link again and again, and files are
// opened anew (a new button bar, page view and fonts each time) and the
// Search dialog comes and goes: after a warm-up, nothing may grow with the
// number of rounds.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/help_viewer/viewer_fixture.h"
#include "tests/support/x11/x_resources.h"

namespace {

constexpr int kRounds = 300;

class ResourcesX11 : public ViewerX11 {
 protected:
  // Each round: a jump away and back, as a client sends them, in batches;
  // every tenth round opens the other file and the guide again.
  void jump(int rounds) {
    const int before = CountLines(trace(), "lumid: command JUMPTONUMBER -1");
    const std::string other = dir_.write("other.vlh", OtherHelpFile());
    for (int done = 0; done < rounds;) {
      std::vector<std::string> batch;
      for (int i = 0; i < 20 && done < rounds; ++i, ++done) {
        batch.push_back("JUMPTONUMBER 7");
        if (done % 10 == 0) {
          batch.push_back("OPENFILE " + other + " 1");
          batch.push_back("OPENFILE " + guide_ + " 1");
        }
        batch.push_back("JUMPTONUMBER -1");
      }
      client_.send(batch);
      ASSERT_TRUE(traced("lumid: command JUMPTONUMBER -1", before + done)) << trace();
    }
    // A page view made anew takes the pointer only once laid out and painted.
    ASSERT_TRUE(shows(client_.viewerWindow(), kContentsColour)) << trace();
  }
  // Each round: the Search dialog opened (Alt+S) and closed (Escape).
  void search(Window v, int rounds) {
    for (int i = 0; i < rounds; ++i) {
      Window dialog = openSearch(v);
      ASSERT_NE(dialog, 0u) << trace();
      key(dialog, "Escape");
      ASSERT_TRUE(client_.waitForNothing("Search")) << trace();
    }
  }
  // Each round: the pointer onto the link and off it again, each move
  // once the view has answered the one before (moves in a row may merge).
  void hover(Window v, int linkY, int rounds) {
    Display* d = x_.display();
    for (int i = 0; i < rounds; ++i)
      for (bool onLink : {true, false}) {
        const std::string line = onLink ? "lumid: cursor link" : "lumid: cursor arrow";
        const int before = CountLines(trace(), line);
        XWarpPointer(d, None, v, 0, 0, 0, 0, onLink ? 12 : 200, onLink ? linkY : linkY + 300);
        XSync(d, False);
        // Looked at every millisecond: hundreds of rounds wait on it.
        ASSERT_TRUE(HelpServerClient::waitFor([&] { return CountLines(trace(), line) > before; }, 30000, 1))
            << "round " << i << "\n" << trace();
      }
  }
};

TEST_F(ResourcesX11, JumpsHoversFilesAndDialogsHoldNoMoreXResources) {
  ASSERT_TRUE(client_.start(LumidPath(), err_).received) << trace();
  Window v = client_.viewerWindow();
  client_.send({"OPENFILE " + guide_ + " 1"});
  ASSERT_TRUE(shows(v, kContentsColour)) << trace();
  ColourBox image = X11Client::findColour(x_.capture(v), kContentsColour);
  ASSERT_TRUE(image.found);
  const int linkY = image.bottom + 8;  // the link line, below the image line

  jump(5);
  hover(v, linkY, 5);
  search(v, 2);
  const std::map<std::string, long> warm = ClientResourceCounts(x_.display(), v);
  ASSERT_FALSE(warm.empty()) << "no X-Resource extension";
  ASSERT_GT(warm.at("WINDOW"), 0);

  jump(kRounds);
  hover(v, linkY, kRounds);
  search(v, 10);
  const std::map<std::string, long> after = ClientResourceCounts(x_.display(), v);
  for (const auto& [type, count] : after) {
    const long was = warm.count(type) ? warm.at(type) : 0;
    EXPECT_EQ(count, was) << type << " after " << kRounds << " rounds";
  }
  client_.send({"CLOSE"});
  EXPECT_EQ(client_.process().waitExit(10), 0) << trace();
}

}  // namespace
