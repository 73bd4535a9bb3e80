#pragma once

#include <X11/Intrinsic.h>

class zFont;

/// Gives a Motif widget the font (as its font list); null leaves it alone.
void setWidgetFont(Widget w, zFont* font);
