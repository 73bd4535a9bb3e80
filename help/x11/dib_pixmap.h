#pragma once

// Decoded images on the X server: a zDibBitmap becomes a pixmap of the
// screen's depth, each palette colour allocated at most once.

#include <X11/Xlib.h>

#include <memory>

#include "help/dib_bitmap.h"
#include "winframe/bitmap.h"

/// A new zBitmap with the DIB's pixels; null (after the message "Inable to
/// create XImage") when the image has no pixels, a size X refuses, or the
/// X image cannot be made. Throws std::bad_alloc when memory runs out, with
/// nothing left behind on the server.
std::unique_ptr<zBitmap> CreateBitmap(const zDibBitmap& dib, Display* display);
