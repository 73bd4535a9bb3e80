#pragma once

#include <X11/Xlib.h>

#include <map>
#include <string>

/// What the X server holds for the client that owns `window` (any window or
/// other resource of that client), counted by resource type ("CURSOR",
/// "PIXMAP", "GC", "FONT", "WINDOW", ...) through the X-Resource extension.
/// Empty when the extension is missing or no client owns the id.
std::map<std::string, long> ClientResourceCounts(Display* dpy, XID window);
