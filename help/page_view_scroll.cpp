/*
 * Moves the view when the scroll bar's position changes. Keys and page steps set the position and
 * end in ScrollToPosition, which compares it with the previous position, asks the records for the
 * pixel distance between the old and new top records, and moves topRecord and originY by it. After
 * each layout, RelayoutScroll resets the state from the top and, on a resize, scrolls back to the
 * same fraction.
 */
#include "help/page_view_scroll.h"

namespace {

bool ValidRecord(const ScrollRecords& r, int32_t i) { return i >= 0 && i < r.RecordCount(); }

int32_t ScrollUpTo(PageScrollState& s, const ScrollRecords& r, int32_t index) {
  // At record 0 there is nothing above to scroll to.
  if (s.topRecord == 0 || !ValidRecord(r, index) || !ValidRecord(r, s.topRecord)) return 0;
  return r.ScrollToLine(s.topRecord, index);
}

int32_t ScrollDownTo(PageScrollState& s, const ScrollRecords& r, int32_t index) {
  // At RecordCount there is nothing below to scroll to.
  if (s.topRecord == r.RecordCount() || !ValidRecord(r, index) || !ValidRecord(r, s.topRecord)) return 0;
  return r.ScrollToLine(s.topRecord, index);
}

}  // namespace

int32_t ScrollToPosition(PageScrollState& s, const ScrollRecords& r) {
  const int32_t p = s.position, q = s.previous;
  int32_t d;
  // The direction comes from previous versus position. Equal positions, or a position out of
  // range, return 0 and leave the state untouched.
  if (q < p && p <= s.max && q <= s.max)
    d = ScrollDownTo(s, r, p);
  else if (q > p && p >= s.min && q > 0)
    d = ScrollUpTo(s, r, p);
  else
    return 0;
  s.lastPosition = p;
  // previous follows the new position, so the next move is measured from here.
  s.previous = s.lastPosition;
  s.originY += d;
  return d;
}

int32_t ScrollPage(PageScrollState& s, const ScrollRecords& r) {
  const int32_t p = s.position, q = s.previous;
  if (q < p && p <= s.max && q <= s.max) {
    // The record a page down from lastPosition replaces the position set by the page increment,
    // clamped to max.
    int32_t target = r.PageDownLine(s.lastPosition, s.viewHeight);
    s.position = target > s.max ? s.max : target;
  } else if (q > p && p >= s.min && q > 0) {
    int32_t target = r.PageUpLine(s.lastPosition, s.viewHeight);
    s.position = target < s.min ? s.min : target;
  }
  s.previous = q;
  return ScrollToPosition(s, r);
}

int32_t ScrollKey(PageScrollState& s, const ScrollRecords& r, unsigned long keysym, bool* handled) {
  // handled becomes false only for other keys; with no range (max <= min) the scroll keys still
  // count as handled but move nothing.
  if (handled) *handled = true;
  if (s.max <= s.min) return 0;
  switch (keysym) {
    case kKeyUp:
      if (s.position <= 0) return 0;
      --s.position;
      return ScrollToPosition(s, r);
    case kKeyDown:
      if (s.position >= s.max) return 0;
      ++s.position;
      return ScrollToPosition(s, r);
    case kKeyHome:
      s.position = 0;
      return ScrollToPosition(s, r);
    case kKeyEnd:
      s.position = s.max;
      return ScrollToPosition(s, r);
    case kKeyPrior:
      if (s.position <= 0) return 0;
      // For example, position 5 with increment 10 becomes 0.
      s.position = s.position - s.pageIncrement < 0 ? 0 : s.position - s.pageIncrement;
      return ScrollPage(s, r);
    case kKeyNext:
      if (s.position >= s.max) return 0;
      s.position = s.position + s.pageIncrement > s.max ? s.max : s.position + s.pageIncrement;
      return ScrollPage(s, r);
    default:
      if (handled) *handled = false;
      return 0;
  }
}

// With position 30 of max 60 and a new max of 40, 30/60*40 + 0.5 = 20.5, which truncates to 20; an
// old max of 0 gives 0.
int32_t ResizedScrollPosition(int32_t oldPosition, int32_t oldMax, int32_t newMax) {
  if (oldMax == 0) return 0;
  return static_cast<int32_t>(static_cast<double>(oldPosition) / oldMax * newMax + 0.5);
}

int32_t RelayoutScroll(PageScrollState& s, const ScrollRecords& r, int32_t height, int32_t pageHeight,
                       bool firstLayout) {
  s.viewHeight = height;
  const int32_t maxTop = r.LastTopLine(height);
  const int32_t oldPosition = s.position, oldMax = s.max;
  s.min = 0;
  // The range is empty when the whole page fits into the view.
  s.max = height < pageHeight && maxTop > 0 ? maxTop : 0;
  // Everything starts at record 0, so the ScrollToPosition below scrolls down from the top.
  s.topRecord = s.position = s.previous = s.lastPosition = 0;
  s.originY = 0;
  if (firstLayout) return 0;
  // When the page fits, the position stays 0.
  if (height < pageHeight) s.position = ResizedScrollPosition(oldPosition, oldMax, maxTop);
  if (s.position > s.max) s.position = s.max;
  return ScrollToPosition(s, r);
}
