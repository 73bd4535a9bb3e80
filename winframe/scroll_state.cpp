#include "winframe/scroll_state.h"

#include <algorithm>

void ScrollState::setRange(int newMin, int newMax) {
  min = newMin;
  // For example setRange(10, 5) gives the range [10, 10].
  max = std::max(newMin, newMax);
  setPosition(position);
}

void ScrollState::setPosition(int p) { position = std::clamp(p, min, max); }

bool ScrollState::apply(ScrollAction action, int thumb) {
  switch (action) {
    case kScrollLineUp: setPosition(position - lineIncrement); break;
    case kScrollLineDown: setPosition(position + lineIncrement); break;
    case kScrollPageUp: setPosition(position - pageIncrement); break;
    case kScrollPageDown: setPosition(position + pageIncrement); break;
    // Assigned directly, since min and max are already inside the range.
    case kScrollToTop: position = min; break;
    case kScrollToBottom: position = max; break;
    case kScrollThumbTrack:
    case kScrollThumbPosition: setPosition(thumb); break;
  }
  // The comparison is with previous, which only the owner updates, not with the position before
  // this call.
  return position != previous;
}

MotifScrollValues ScrollState::motifValues() const {
  MotifScrollValues v;
  // For example min 0, max 99 and page 10 give slider 10 and maximum 109. The highest value, 99,
  // then equals maximum minus slider, as Motif requires.
  v.sliderSize = std::max(1, std::min(pageIncrement, max - min + 1));
  v.minimum = min;
  v.maximum = max + v.sliderSize;
  v.value = position;
  v.increment = std::max(1, lineIncrement);
  v.pageIncrement = std::max(1, pageIncrement);
  return v;
}
