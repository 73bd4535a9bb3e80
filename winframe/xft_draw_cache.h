#pragma once

// Motif draws the text of its labels and buttons with Xft through a cache
// of one Xft drawable per window, and keeps the entry when the widget is
// destroyed: a viewer that makes its buttons anew for every file would grow
// by a drawable (and a cache slot) per button and file.

#include <X11/Intrinsic.h>

/// Drops Motif's Xft drawable of `widget`'s window, if it has one. Call it
/// while the window still exists, before the widget is destroyed. Does
/// nothing for an unrealized widget or a Motif without Xft.
void releaseXftDraw(Widget widget);
