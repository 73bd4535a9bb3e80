#include "winframe/window_style.h"

namespace {

// What each group of style bits asks of the window manager, when all of its
// bits are set. A caption is the border and the dialog frame together, so
// either of those alone still gets a border.
struct StyleHints {
  uint32_t bits;
  long decorations;
  long functions;
};

constexpr StyleHints kStyleHints[] = {
    {kStyleCaption, kMwmDecorTitle | kMwmDecorBorder, kMwmFuncMove},
    {kStyleBorder, kMwmDecorBorder, 0},
    {kStyleDialogFrame, kMwmDecorBorder, 0},
    {kStyleSysMenu, kMwmDecorMenu, kMwmFuncClose},
    {kStyleSizingBorder, kMwmDecorResizeH | kMwmDecorBorder, kMwmFuncResize},
    {kStyleMinimizeBox, kMwmDecorMinimize, kMwmFuncMinimize},
    {kStyleMaximizeBox, kMwmDecorMaximize, kMwmFuncMaximize},
};

}  // namespace

MwmHints mwmHintsForStyle(uint32_t style) {
  MwmHints h;
  h.flags = kMwmHintsFunctions | kMwmHintsDecorations;
  for (const StyleHints& s : kStyleHints) {
    if ((style & s.bits) != s.bits) continue;
    h.decorations |= s.decorations;
    h.functions |= s.functions;
  }
  return h;
}
