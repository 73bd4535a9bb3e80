#pragma once

#include "winframe/frame.h"

// Helpers the monitor carries although nothing in it calls them.

/// Centres `frame` on its parent when `flag` is set and it has one (kept
/// on the screen), else on the screen; keeps its size.
void centreWindow(zAppFrame* frame, int flag);

/// A modal information box ">>* ATTENTION *<<" over the main frame with
/// the printf-formatted text.
void attentionBox(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
