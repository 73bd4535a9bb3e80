/*
 * Plain integer geometry on half-open rectangles: union and intersection, regions to repaint after
 * a scroll, dialog-unit and point-size conversions, side-layout placement and centring. Width and
 * height are right minus left and bottom minus top.
 */
#include "winframe/geometry.h"

#include <algorithm>

// On a 1024x768 screen with random 1000: w = 512, h = 256, spanX = 512, spanY = 384, x = 1000 %
// 512 = 488 and y = (1000/512) % 384 = 1.
zRect defaultFrameRect(int screenW, int screenH, uint32_t random) {
  int w = clampWindowExtent(screenW / 2);
  int h = clampWindowExtent(screenH / 3);
  // The floor of 1 keeps the modulus nonzero on tiny screens.
  int spanX = std::max(1, screenW / 2);
  int spanY = std::max(1, screenH / 2);
  int x = static_cast<int>(random % static_cast<uint32_t>(spanX));
  int y = static_cast<int>((random / static_cast<uint32_t>(spanX)) % static_cast<uint32_t>(spanY));
  return rectFromSize(x, y, w, h);
}

zRect unionRect(const zRect& a, const zRect& b) {
  bool aEmpty = a.width() <= 0 || a.height() <= 0;
  bool bEmpty = b.width() <= 0 || b.height() <= 0;
  if (aEmpty) return bEmpty ? zRect{} : b;
  if (bEmpty) return a;
  return zRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

zRect intersectRect(const zRect& a, const zRect& b) {
  zRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  // Rectangles that do not overlap yield the all-zero rectangle.
  return r.width() > 0 && r.height() > 0 ? r : zRect{};
}

std::vector<zRect> staleAfterScroll(const zRect& stale, const zRect& within, int dy) {
  std::vector<zRect> out;
  if (stale.width() <= 0 || stale.height() <= 0) return out;
  const int h = within.height();
  // When |dy| is at least the height, nothing is carried; only stale area outside `within`
  // remains.
  if (dy != 0 && dy < h && -dy < h) {
    // The rows copied: all of `within` but the strip that scrolls out.
    zRect source = within;
    // With within 0..100 and dy = 10, source is 0..90, so stale rows 80..95 are carried as 80..90
    // and moved to 90..100.
    if (dy < 0) source.top -= dy;
    else source.bottom -= dy;
    zRect carried = intersectRect(stale, source);
    if (carried.height() > 0) out.push_back(zRect{carried.left, carried.top + dy, carried.right, carried.bottom + dy});
  }
  // Stale area not wholly inside `within` is returned whole, at its old place.
  if (!(intersectRect(stale, within) == stale)) out.push_back(stale);
  return out;
}

int dialogUnitsToPixelsX(int units, int avgCharWidth) {
  // For example, 10 units at an average width of 7 give (70+2)/4 = 18.
  return (units * avgCharWidth + 2) / 4;
}

int dialogUnitsToPixelsY(int units, int fontHeight) {
  // For example, 8 units at a height of 13 give (104+4)/8 = 13.
  return (units * fontHeight + 4) / 8;
}

zRect dialogRectToPixels(int x, int y, int w, int h, int avgCharWidth, int fontHeight) {
  return rectFromSize(dialogUnitsToPixelsX(x, avgCharWidth), dialogUnitsToPixelsY(y, fontHeight),
                      dialogUnitsToPixelsX(w, avgCharWidth), dialogUnitsToPixelsY(h, fontHeight));
}

// Integer division truncates before the +5 rounding: 120 tenths at 96 dpi give 160, then
// (160+5)/10 = 16.
int pointTenthsToPixels(int tenths, int dpi) { return (tenths * dpi / 72 + 5) / 10; }

std::vector<zRect> placeSideLayouts(const zRect& client, const std::vector<SidePlacement>& placements) {
  std::vector<zRect> out;
  out.reserve(placements.size());
  zRect rest = client;
  for (const SidePlacement& s : placements) {
    zRect r;
    switch (s.kind) {
      case kSideLeft: {
        // The width is clamped to what is left, so later strips may get 0.
        int w = std::clamp(s.size, 0, rest.width());
        // A left strip does not shrink rest's height, so a later top or fill item spans the full
        // height to its right.
        int h = s.height > 0 ? std::min(s.height, rest.height()) : rest.height();
        r = zRect{rest.left, rest.top, rest.left + w, rest.top + h};
        rest.left += w;
        break;
      }
      case kSideTop: {
        int h = std::clamp(s.size, 0, rest.height());
        r = zRect{rest.left, rest.top, rest.right, rest.top + h};
        rest.top += h;
        break;
      }
      // Fill and any unknown kind take everything left and empty it, so any later item gets zero
      // height.
      default:
        r = rest;
        rest.top = rest.bottom;
        break;
    }
    out.push_back(r);
  }
  return out;
}

zPoint centredPosition(int w, int h, const zRect* parent, int screenW, int screenH) {
  zPoint p;
  if (parent) {
    p.x = parent->left + (parent->width() - w) / 2;
    p.y = parent->top + (parent->height() - h) / 2;
    // For example, w = 200 on a parent at left 900 and width 200 on a 1000-wide screen gives x =
    // 900, pulled back to 800.
    p.x = std::min(p.x, screenW - w);
    p.y = std::min(p.y, screenH - h);
  } else {
    p.x = (screenW - w) / 2;
    p.y = (screenH - h) / 2;
  }
  p.x = std::max(p.x, 0);
  p.y = std::max(p.y, 0);
  return p;
}
