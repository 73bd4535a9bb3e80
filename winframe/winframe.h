#pragma once

// The window framework layer over Motif, Xt and Xlib, in one include.
//
// Process and application
//   app.h          zApp: joined command line, application name (X class),
//                  fallback resources, display opened at the first frame,
//                  event loop, requestQuit, accelerators, screen metrics,
//                  colour pixels, deferred delete; runApplication (the
//                  process entry) and debugTrace.
//   resources.h    the program's compiled-in lookupResource, string resources.
//   resource_records.h  menu, accelerator and dialog resource layouts.
//
// Windows (handlers answer 1 for handled, 0 for not)
//   window.h       zWindow (events as virtual operations, layouts, children,
//                  background colour, cursor, deferred focus) and zPane
//                  (XmDrawingArea; kStyleVScroll adds a scroll bar).
//   layout.h       zDefaultLayout, zSideLayout (kinds 0, 2, 5), zFixedLayout
//                  (dialog units); geometry.h holds their arithmetic.
//   frame.h        zAppFrame: top-level window, title, style bits to window-
//                  manager hints, show modes, menu bar, command binding, icon.
//   char_cell_pane.h  zCharCellPane over CharCellBuffer (char_cell_buffer.h).
//   scroller.h     zScroller over ScrollState (scroll_state.h).
//   push_button.h  zPushButton; menu_bar.h zMenuBar.
//   dialog.h       zDialogFrame from dialog resources, zControl, zEditControl,
//                  zListBox; message_box.h, file_selection.h.
//   timer.h        zTimer (repeating).
//
// Drawing
//   display.h      zDisplay (GC, font stack, text, pen and brush stacks,
//                  origin, clip box, bitmaps; also a memory display), zPen,
//                  zBrush.
//   font.h         zFont (face, size, weight, flags to an X font), zPrPoint,
//                  zTextMetrics, stock fonts, dialog font metrics;
//                  font_names.h chooses the X font names.
//   bitmap.h       zBitmap (also from bitmap resources), zIcon, zCursor
//                  (font cursors made once per shape); icon_image.h decodes
//                  the icon, cursor and bitmap resources.
//   colour.h       zColor.
//
// Text and containers
//   zstring.h      zString; grow_array.h zGrowArray.

#include "winframe/app.h"
#include "winframe/bitmap.h"
#include "winframe/char_cell_pane.h"
#include "winframe/colour.h"
#include "winframe/dialog.h"
#include "winframe/display.h"
#include "winframe/file_selection.h"
#include "winframe/font.h"
#include "winframe/frame.h"
#include "winframe/grow_array.h"
#include "winframe/layout.h"
#include "winframe/menu_bar.h"
#include "winframe/message_box.h"
#include "winframe/push_button.h"
#include "winframe/resource_records.h"
#include "winframe/resources.h"
#include "winframe/scroller.h"
#include "winframe/timer.h"
#include "winframe/window.h"
#include "winframe/window_style.h"
#include "winframe/zstring.h"
