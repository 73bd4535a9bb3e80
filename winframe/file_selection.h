#pragma once

#include "winframe/zstring.h"

class zWindow;

/// A modal file selection dialog over `parent` with one filter (its label
/// and pattern, such as "*.vlh"). Returns true and the chosen path when the
/// user chose a file; false when cancelled or closed.
bool zFileSelection(zWindow* parent, const char* title, const char* defaultName, const char* filterLabel,
                    const char* pattern, zString* chosen);
