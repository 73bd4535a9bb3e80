#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>

// Icon labels of dialogs built from dialog resources: a static control
// with the icon style whose text "#<id>" names an icon resource.

/// Low bits of a static control's style that make it an icon.
constexpr uint32_t kStaticIconStyle = 3;

/// The icon resource id that a static control shows, or -1 when the
/// control is text (another style, or a text that is not "#" and digits).
int staticIconResource(const char* text, uint32_t style);

/// An XmLabel under `parent` at (x, y) showing icon resource `id` on the
/// label's own background (the icon's transparent pixels show it), sized
/// to the icon as a static icon control takes its icon's size. Null when
/// the program has no such icon (the icon loader reports that). The
/// label's pixmap is freed with the widget.
Widget createIconLabel(Widget parent, unsigned id, int x, int y);

/// Puts the icon labels among `board`'s children on top of their
/// siblings, once realized: text controls that overlap an icon (the About
/// box's full-width lines) must not hide it.
void raiseIconLabels(Widget board);
