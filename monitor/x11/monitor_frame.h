#pragma once

#include <memory>

#include "winframe/char_cell_pane.h"
#include "winframe/frame.h"
#include "winframe/push_button.h"
#include "winframe/timer.h"

/// The 25 x 80 pane the status lines go to.
class StatusPane : public zCharCellPane {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  explicit StatusPane(zWindow* parent);
  /// A size change repaints the whole pane, then lays out as usual.
  int onSize(int width, int height) override;
};

/// The monitor's window: the status pane, the QUIT button over its top-left
/// corner and the one-second poll of the status file.
class MonitorFrame : public zAppFrame {
 public:
  static constexpr int kQuitCommand = 811;
  static constexpr uint32_t kFrameStyle = 0x00CE0000u;
  static constexpr uint32_t kPaneStyle = 0x40800000u;
  static constexpr uint32_t kQuitStyle = 0x50010000u;
  static constexpr unsigned long kPollMs = 1000;

  explicit MonitorFrame(const char* title);
  ~MonitorFrame() override;

  /// One tick: shows the STATUS lines appended since the last change.
  void poll();
  StatusPane& pane() { return *pane_; }

 private:
  StatusPane* pane_;
  zPushButton* quitButton_;
  std::unique_ptr<zTimer> timer_;
};

/// Ends the process at once with status 0 (the QUIT button).
int quit();
