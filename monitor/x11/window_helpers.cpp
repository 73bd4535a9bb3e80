/*
 * Provides window helpers: centreWindow puts a frame at the centred position for its size, on its
 * parent or the screen; attentionBox shows formatted text in an information box; BitmapPane loads
 * a bitmap resource when built and paints it by copying from a memory display.
 */
#include "monitor/x11/window_helpers.h"

#include <cstdarg>

#include "winframe/app.h"
#include "winframe/display.h"
#include "winframe/geometry.h"
#include "winframe/message_box.h"
#include "winframe/zstring.h"

void centreWindow(zAppFrame* frame, int flag) {
  zApp& app = zApp::instance();
  zRect own = frame->rect();
  zRect parentRect;
  const zRect* onParent = nullptr;
  if (flag && frame->parent()) {
    parentRect = frame->parent()->rect();
    onParent = &parentRect;
  }
  zPoint p = centredPosition(own.width(), own.height(), onParent, app.screenWidth(), app.screenHeight());
  frame->moveResizeFrame(p.x, p.y, own.width(), own.height());
}

void attentionBox(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  zString text = zString::vformat(fmt, ap);
  va_end(ap);
  zMessageBox(zApp::instance().mainFrame(), text.c_str(), ">>* ATTENTION *<<", kMessageBoxInformation);
}

BitmapPane::BitmapPane(zWindow* parent, zLayout* layout, unsigned resourceId)
    : zPane(parent, layout, 0), bitmap_(zBitmap::load(resourceId)) {
  show();
}

int BitmapPane::onPaint() {
  // An unloaded bitmap paints nothing, and the paint still returns 1.
  if (!bitmap_->valid()) return 1;
  zDisplay memory;
  memory.selectBitmap(bitmap_.get());
  zDisplay& d = display();
  d.lock();
  // Copies the bitmap's whole size to the pane's top-left corner.
  d.copyFrom(memory, bitmap_->size(), zPoint{0, 0});
  d.unlock();
  return 1;
}
