#include "monitor/x11/monitor_frame.h"

#include <cstdlib>

#include "monitor/x11/monitor_context.h"
#include "winframe/font.h"

StatusPane::StatusPane(zWindow* parent)
    : zCharCellPane(parent, new zSideLayout(kSideFill), MonitorFrame::kPaneStyle, kRows, kCols) {}

int StatusPane::onSize(int width, int height) {
  invalidate(true);
  return zCharCellPane::onSize(width, height);
}

MonitorFrame::MonitorFrame(const char* title)
    : zAppFrame(nullptr, new zDefaultLayout, kFrameStyle, title) {
  pane_ = new StatusPane(this);
  pane_->show();
  // The button's dialog units come from the pane's own font: so it ends
  // above the waiting line at row 5 at every screen resolution and
  // dialog font size.
  setUnitFont(zFont::stock(zCharCellPane::kStockFont));
  quitButton_ = new zPushButton(this, new zFixedLayout(1, 1, 48, 36), kQuitStyle, "QUIT", kQuitCommand);
  quitButton_->setClickHandler(quit);
  quitButton_->setButtonColour(zColor(250, 120, 60));
  timer_ = std::make_unique<zTimer>(kPollMs, [this] { poll(); });
  pane_->printAt(5, 0, "Waiting for transmission status info.......\n\n");
  quitButton_->show();
  show(kShowNormal);
}

MonitorFrame::~MonitorFrame() { timer_.reset(); }

void MonitorFrame::poll() {
  MonitorContext& ctx = monitorContext();
  if (!ctx.poller) return;
  ctx.poller->poll([this](const char* piece) { pane_->writeString(piece); });
}

int quit() { std::exit(0); }
