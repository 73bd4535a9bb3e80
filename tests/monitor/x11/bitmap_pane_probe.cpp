// A program with the monitor's BitmapPane and a bitmap resource of its own
// (id 77, 40 x 30 pixels of coloured quarters), for the X tests: a frame
// titled "Bitmap pane" whose client area the pane fills, showing the
// bitmap resource named by the first argument.
#include <cstdlib>
#include <vector>

#include "monitor/x11/window_helpers.h"
#include "tests/support/x11/icon_fixture.h"
#include "winframe/app.h"
#include "winframe/frame.h"
#include "winframe/layout.h"
#include "winframe/resources.h"

namespace {

constexpr unsigned kBitmapId = 77;
const std::vector<uint8_t> kBitmap = iconfixture::bitmapResource(40, 30, 8);

const void* lookup(unsigned id, int kind) {
  return kind == kResBitmap && id == kBitmapId ? kBitmap.data() : nullptr;
}

void probeMain(zApp& app) {
  const char* arg = app.commandLine().c_str();
  auto* frame = new zAppFrame(nullptr, new zDefaultLayout, 0x00CE0000u, "Bitmap pane");
  new BitmapPane(frame, new zSideLayout(kSideFill), static_cast<unsigned>(std::atoi(arg)));
  frame->show();
  app.runEventLoop();
  delete frame;
}

}  // namespace

int main(int argc, char** argv) { return runApplication(argc, argv, probeMain, lookup); }
