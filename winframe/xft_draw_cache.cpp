#include "winframe/xft_draw_cache.h"

// Motif's own entry points for its cache (not in its public headers). Weak,
// so that a Motif built without Xft links all the same.
extern "C" {
struct _XftDraw;
_XftDraw* _XmXftDrawCreate(Display* display, Window window) __attribute__((weak));
void _XmXftDrawDestroy(Display* display, Window window, _XftDraw* draw) __attribute__((weak));
}

void releaseXftDraw(Widget widget) {
  if (!_XmXftDrawCreate || !_XmXftDrawDestroy || !widget || !XtIsRealized(widget)) return;
  Display* display = XtDisplay(widget);
  const Window window = XtWindow(widget);
  // The cache hands back the window's entry, or makes one that goes at once.
  if (_XftDraw* draw = _XmXftDrawCreate(display, window)) _XmXftDrawDestroy(display, window, draw);
}
