#pragma once

#include "winframe/geometry.h"

// Layout objects: how a window gets its rectangle. A window owns its layout.

class zLayout {
 public:
  virtual ~zLayout() = default;
};

/// A parentless window at the default position and size (see defaultFrameRect).
class zDefaultLayout : public zLayout {};

/// A strip of the parent's client area, taken in creation order (SideKind).
class zSideLayout : public zLayout {
 public:
  explicit zSideLayout(int kind, int size = 0, int height = 0) : placement_{kind, size, height} {}
  const SidePlacement& placement() const { return placement_; }

 private:
  SidePlacement placement_;
};

/// A fixed rectangle in the parent's client area, in dialog units unless
/// `pixels` is set.
class zFixedLayout : public zLayout {
 public:
  zFixedLayout(int x, int y, int w, int h, bool pixels = false) : x_(x), y_(y), w_(w), h_(h), pixels_(pixels) {}
  /// The rectangle in pixels for a dialog font of the given metrics.
  zRect place(int avgCharWidth, int fontHeight) const {
    if (pixels_) return rectFromSize(x_, y_, w_, h_);
    return dialogRectToPixels(x_, y_, w_, h_, avgCharWidth, fontHeight);
  }

 private:
  int x_, y_, w_, h_;
  bool pixels_;
};
