#include "winframe/window_style.h"

MwmHints mwmHintsForStyle(uint32_t style) {
  MwmHints h;
  h.flags = kMwmHintsFunctions | kMwmHintsDecorations;
  if ((style & kStyleCaption) == kStyleCaption) {
    h.decorations |= kMwmDecorTitle | kMwmDecorBorder;
    h.functions |= kMwmFuncMove;
  } else if (style & (kStyleBorder | kStyleDialogFrame)) {
    h.decorations |= kMwmDecorBorder;
  }
  if (style & kStyleSysMenu) {
    h.decorations |= kMwmDecorMenu;
    h.functions |= kMwmFuncClose;
  }
  if (style & kStyleSizingBorder) {
    h.decorations |= kMwmDecorResizeH | kMwmDecorBorder;
    h.functions |= kMwmFuncResize;
  }
  if (style & kStyleMinimizeBox) {
    h.decorations |= kMwmDecorMinimize;
    h.functions |= kMwmFuncMinimize;
  }
  if (style & kStyleMaximizeBox) {
    h.decorations |= kMwmDecorMaximize;
    h.functions |= kMwmFuncMaximize;
  }
  return h;
}
