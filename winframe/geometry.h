#pragma once

#include <cstdint>
#include <vector>

// Window geometry as plain values: the arithmetic of layouts, dialog units
// and window placement, free of X so it is tested headless.

struct zPoint {
  int x = 0;
  int y = 0;
};

/// A rectangle as (left, top, right, bottom); right and bottom are exclusive.
struct zRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const zRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

inline zRect rectFromSize(int x, int y, int w, int h) { return zRect{x, y, x + w, y + h}; }

/// The smallest rectangle holding both; an empty one (no area) adds nothing.
zRect unionRect(const zRect& a, const zRect& b);

/// The overlap of two rectangles; empty (all 0) when they do not overlap.
zRect intersectRect(const zRect& a, const zRect& b);

/// What must be painted again after the contents of `within` moved by dy
/// pixels (copied, the uncovered strip cleared) while `stale` (not yet
/// painted, or painted before an earlier step) was still pending: the
/// stale part that the copy carried along, at its new place, and the
/// stale part outside `within`, which stays where it was.
std::vector<zRect> staleAfterScroll(const zRect& stale, const zRect& within, int dy);

/// X refuses windows of width or height 0, so every size passed to X is
/// clamped to at least 1.
inline int clampWindowExtent(int v) { return v < 1 ? 1 : v; }

/// Where a parentless window with the default layout goes on a W x H screen:
/// half the screen wide and a third high, at a position inside the top-left
/// quarter chosen from `random` (any unsigned value).
zRect defaultFrameRect(int screenW, int screenH, uint32_t random);

/// Dialog units to pixels: x units are a quarter of the dialog font's
/// average character width, y units an eighth of its height (rounded).
int dialogUnitsToPixelsX(int units, int avgCharWidth);
int dialogUnitsToPixelsY(int units, int fontHeight);
zRect dialogRectToPixels(int x, int y, int w, int h, int avgCharWidth, int fontHeight);

/// Tenths of a point to pixels at `dpi`: (v * dpi / 72 + 5) / 10.
int pointTenthsToPixels(int tenths, int dpi);

/// Side layout kinds: 0 a strip along the left of what is left (its width,
/// and its height when one is given; strips of kind 0 follow one another
/// from the left), 2 a full-width strip along the top, 5 all that is left.
enum SideKind { kSideLeft = 0, kSideTop = 2, kSideFill = 5 };

struct SidePlacement {
  int kind = kSideFill;
  int size = 0;    // width for kind 0, height for kind 2
  int height = 0;  // kind 0 only: the strip's height, 0 for the full height
};

/// Places the side layouts of one parent in their creation order inside the
/// parent's client rectangle; each takes its part of the rest.
std::vector<zRect> placeSideLayouts(const zRect& client, const std::vector<SidePlacement>& placements);

/// The position that centres a w x h window: on `parent` when there is one
/// (then pulled back so it does not cross the screen's right or bottom
/// edge), else on the screen; negative coordinates become 0.
zPoint centredPosition(int w, int h, const zRect* parent, int screenW, int screenH);
