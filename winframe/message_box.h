#pragma once

class zWindow;

/// Message box style flags: 64 information icon; 0 plain with OK.
constexpr int kMessageBoxInformation = 64;

/// Shows a modal message box with an OK button over `parent` (or the main
/// frame) and returns when the user has answered it, it was closed, or the
/// application was asked to quit.
void zMessageBox(zWindow* parent, const char* text, const char* title, int flags);
