#pragma once

// The page view's scrolling arithmetic: the scroll bar's position is the
// index of the record at the top of the view, and each step moves the
// contents by the distance between the tops of the old and the new top
// record. Plain values over the laid-out records; the page view copies
// the scroll bar's state in and out.

#include <cstdint>

// What the scrolling needs from the laid-out page.
class ScrollRecords {
 public:
  virtual ~ScrollRecords() = default;
  virtual int32_t RecordCount() const = 0;
  // The smallest top record from which the rest fits into `height`.
  virtual int32_t LastTopLine(int32_t height) const = 0;
  virtual int32_t PageDownLine(int32_t start, int32_t height) const = 0;
  virtual int32_t PageUpLine(int32_t start, int32_t height) const = 0;
  // The top of record `line` minus the top of record `top`; top := line.
  virtual int32_t ScrollToLine(int32_t& top, int32_t line) const = 0;
};

struct PageScrollState {
  // The scroll bar.
  int32_t position = 0;
  int32_t previous = 0;
  int32_t min = 0;
  int32_t max = 0;
  int32_t pageIncrement = 1;
  // The view.
  int32_t topRecord = 0;
  int32_t lastPosition = 0;
  int32_t originY = 0;
  int32_t viewHeight = 0;
};

// X keysyms the scroller acts on.
enum : unsigned long {
  kKeyHome = 0xFF50,
  kKeyUp = 0xFF52,
  kKeyDown = 0xFF54,
  kKeyPrior = 0xFF55,
  kKeyNext = 0xFF56,
  kKeyEnd = 0xFF57,
};

// Scrolls to the position the scroll bar now holds: returns the distance
// in pixels the contents move up (negative: down), 0 when nothing moves.
int32_t ScrollToPosition(PageScrollState& s, const ScrollRecords& records);
// A page step: the position becomes the record a page further from
// `lastPosition`, within the range; then ScrollToPosition.
int32_t ScrollPage(PageScrollState& s, const ScrollRecords& records);
// A key in the view; `handled` false for keys the scroller leaves alone.
int32_t ScrollKey(PageScrollState& s, const ScrollRecords& records, unsigned long keysym, bool* handled = nullptr);

// A new layout for a view of `height`: the first of a model starts at the
// top; a later one (a resize) keeps the same fraction of the page. Returns
// the distance scrolled (as ScrollToPosition).
int32_t RelayoutScroll(PageScrollState& s, const ScrollRecords& records, int32_t height, int32_t pageHeight,
                       bool firstLayout);

// The position after a resize: P / M of the new last top position, rounded.
int32_t ResizedScrollPosition(int32_t oldPosition, int32_t oldMax, int32_t newMax);
