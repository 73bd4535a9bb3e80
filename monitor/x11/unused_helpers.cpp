/*
 * centreWindow moves a frame to the position centredPosition gives for its size, on its parent or
 * the screen; attentionBox formats printf-style text into an information box over the main frame.
 */
#include "monitor/x11/unused_helpers.h"

#include <cstdarg>

#include "winframe/app.h"
#include "winframe/geometry.h"
#include "winframe/message_box.h"
#include "winframe/zstring.h"

void centreWindow(zAppFrame* frame, int flag) {
  zApp& app = zApp::instance();
  zRect own = frame->rect();
  zRect parentRect;
  // Null centres on the screen; parentRect outlives the if, so the pointer stays valid.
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
  zMessageBox(zApp::instance().mainFrame(), text, ">>* ATTENTION *<<", kMessageBoxInformation);
}
