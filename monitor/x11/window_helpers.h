#pragma once

#include <memory>

#include "winframe/bitmap.h"
#include "winframe/frame.h"
#include "winframe/window.h"

// Window helpers of the monitor: centring a frame, an attention message box
// and a pane showing a bitmap resource. Nothing in the monitor calls them;
// they stay as the monitor's named operations (the tests drive them through
// a probe program).

/// Centres `frame` on its parent when `flag` is set and it has one (kept
/// on the screen), else on the screen; keeps its size.
void centreWindow(zAppFrame* frame, int flag);

/// A modal information box ">>* ATTENTION *<<" over the main frame with
/// the printf-formatted text.
void attentionBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

/// A pane (style bits 0) showing bitmap resource `resourceId` at the
/// top-left corner of its client area; shown at once. A missing bitmap is
/// reported by the loader and the pane stays blank.
class BitmapPane : public zPane {
 public:
  BitmapPane(zWindow* parent, zLayout* layout, unsigned resourceId);
  /// Copies the whole bitmap through a memory display.
  int onPaint() override;

 private:
  std::unique_ptr<zBitmap> bitmap_;
};
