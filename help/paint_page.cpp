// Painting and hit testing of a finished layout.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "help/layout_page.h"

namespace {

// Touching counts for records and segments.
bool OverlapsVertically(const PageRect& r, const PageRect& clip) {
  // A shared edge counts: a bottom of 10 overlaps a top of 10.
  return std::min(r.bottom, clip.bottom) >= std::max(r.top, clip.top);
}
bool OverlapsHorizontally(const PageRect& r, const PageRect& clip) {
  return std::min(r.right, clip.right) >= std::max(r.left, clip.left);
}
// Touching does not count for the bullet box.
bool Intersects(const PageRect& a, const PageRect& b) {
  // Strict comparisons, so boxes that only share an edge do not intersect.
  return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}
// Edges are inside.
bool Holds(const PageRect& r, int32_t x, int32_t y) { return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom; }

// Binary search for one item that overlaps, then paint it and its
// overlapping neighbours below and above it.
template <class Rect, class Overlaps, class Before, class Paint>
void PaintOverlapping(int32_t count, Rect rectOf, Overlaps overlaps, Before before, Paint paint) {
  // The items must be sorted along one axis, with before() true for an item wholly before the
  // clip, and the overlapping ones must be contiguous, since the painting stops at the first
  // neighbour that does not overlap. A count of 0 paints nothing.
  int32_t low = 0, high = count - 1, mid = (low + high) / 2;
  bool found = false;
  while (low <= high) {
    if (overlaps(rectOf(mid))) {
      found = true;
      break;
    }
    if (before(rectOf(mid))) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
    mid = (low + high) / 2;
  }
  if (!found) return;
  paint(mid);
  for (int32_t i = mid - 1; i >= 0 && overlaps(rectOf(i)); --i) paint(i);
  for (int32_t i = mid + 1; i < count && overlaps(rectOf(i)); ++i) paint(i);
}

}  // namespace

void PageLayout::PaintPage(PageCanvas& canvas) const {
  // Nothing is painted when there are no lines or when Current() is false.
  if (lineCount_ <= 0 || !Current()) return;
  const PageRect clip = canvas.ClipBox();
  std::vector<ImagePlacement> images;
  PaintOverlapping(
      lineCount_, [&](int32_t i) { return Line(i).rect; },
      [&](const PageRect& r) { return OverlapsVertically(r, clip); },
      [&](const PageRect& r) { return r.bottom < clip.top; },
      [&](int32_t i) { PaintLine(Line(i), canvas, clip, images); });
  // Segments never overlap, so the images may come after the text: all at
  // once, the image source can decode each of them once in this paint, and
  // knows which images stay on screen.
  if (images_ && !images.empty()) {
    std::vector<int32_t> shown;
    // The ids are taken over the whole view box rather than the clip, so the image source learns
    // every image still on screen.
    ImagesIn(canvas.ViewBox(), shown);
    images_->DrawAll(canvas, images, shown);
  }
}

// Lines are searched vertically and each line's segments horizontally; each image id is added
// once.
void PageLayout::ImagesIn(const PageRect& box, std::vector<int32_t>& ids) const {
  if (lineCount_ <= 0 || !Current()) return;
  auto add = [&](const LayoutSegment& seg) {
    if (seg.IsImage() && std::find(ids.begin(), ids.end(), seg.imageId) == ids.end()) ids.push_back(seg.imageId);
  };
  PaintOverlapping(
      lineCount_, [&](int32_t i) { return Line(i).rect; },
      [&](const PageRect& r) { return OverlapsVertically(r, box); }, [&](const PageRect& r) { return r.bottom < box.top; },
      [&](int32_t i) {
        const LayoutLine& line = Line(i);
        PaintOverlapping(
            line.segmentCount, [&](int32_t s) { return line.Segment(s).rect; },
            [&](const PageRect& r) { return OverlapsHorizontally(r, box); },
            [&](const PageRect& r) { return r.right < box.left; }, [&](int32_t s) { add(line.Segment(s)); });
      });
}

void PageLayout::PaintLine(const LayoutLine& line, PageCanvas& canvas, const PageRect& clip,
                           std::vector<ImagePlacement>& images) const {
  if (line.isRule) {
    // A rule is a line along the bottom from x 0 to 5 pixels short of the right edge.
    canvas.MoveTo(0, line.rect.bottom);
    canvas.LineTo(line.rect.right - 5, line.rect.bottom);
    return;
  }
  // A line without segments gets no bullet or number either.
  if (line.segmentCount <= 0) return;
  StyleTables& tables = model_->Tables();
  const PageRect s = line.Segment(0).rect;
  const TextMetrics& m = tables.DefaultMetrics();
  const int32_t a = m.aveCharWidth;
  // The bullet box is two average character widths left of the first segment; the circle sits half
  // a width into it, at half the default font's height. With a 8 the centre is at s.left - 12 with
  // radius 4.
  if (line.showBullet) {
    if (Intersects(PageRect{s.left - 2 * a, s.top, s.left, s.bottom}, clip)) {
      canvas.PushPen(PenSetting{kBlack, 0, 0});
      canvas.Circle(s.left - 2 * a + a / 2, s.top + m.height / 2, a / 2);
      canvas.PopPen();
    }
  } else if (line.itemNumber != 0) {
    // Text such as "3." is drawn black in a font made for this line and ends one average width
    // before the first segment; the font and the text colour are restored afterwards.
    char number[16];
    int n = std::snprintf(number, sizeof number, "%d.", line.itemNumber);
    std::unique_ptr<PageFont> arial = tables.Factory().CreateFont(FontRequest{"Arial", 120, 400, 0, 2, 0});
    if (arial) {
      canvas.PushFont(arial.get());
      RgbColor saved = canvas.TextColor();
      canvas.SetTextColor(kBlack);
      int32_t w = canvas.TextExtent(number, n).width;
      canvas.TextOut(s.left - a - w, s.top, number, n);
      canvas.PopFont();
      canvas.SetTextColor(saved);
    }
  }
  PaintOverlapping(
      line.segmentCount, [&](int32_t i) { return line.Segment(i).rect; },
      [&](const PageRect& r) { return OverlapsHorizontally(r, clip); },
      [&](const PageRect& r) { return r.right < clip.left; },
      [&](int32_t i) { PaintSegment(line.Segment(i), canvas, images); });
}

void PageLayout::PaintSegment(const LayoutSegment& seg, PageCanvas& canvas, std::vector<ImagePlacement>& images) const {
  // Images are only recorded here, and only when there is an image source; PaintPage draws them
  // after the text.
  if (seg.IsImage()) {
    if (images_) images.push_back(ImagePlacement{seg.imageId, seg.rect.left, seg.rect.top});
    return;
  }
  // The font and colour are set only when they differ from the canvas's current ones.
  if (seg.font && canvas.CurrentFont() != seg.font) canvas.SetFont(seg.font);
  const char* text = seg.start.TextAt();
  int32_t n = seg.chars;
  while (n > 0 && IsBlank(text[n - 1])) --n;
  if (!SameRgb(canvas.TextColor(), seg.color)) canvas.SetTextColor(seg.color);
  if (n > 0) canvas.TextOut(seg.rect.left, seg.rect.top, text, n);
}

const LayoutSegment* PageLayout::HitTest(int32_t x, int32_t y) const {
  if (!Current()) return nullptr;
  // The first line holding the point decides: only link segments are hit, so a point in that line
  // that is not on a link gives null, even if a later line also holds it.
  for (int32_t i = 0; i < lineCount_; ++i) {
    const LayoutLine& line = Line(i);
    if (!Holds(line.rect, x, y)) continue;
    for (int32_t s = 0; s < line.segmentCount; ++s) {
      const LayoutSegment& seg = line.Segment(s);
      if (seg.link != -1 && Holds(seg.rect, x, y)) return &seg;
    }
    return nullptr;
  }
  return nullptr;
}
