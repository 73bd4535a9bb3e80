/*
 * Connects a pane's vertical Motif scroll bar to a ScrollState. Bar callbacks are turned into
 * scroll actions and applied to the state, the clamped state is written back to the bar, and then
 * the matching on* handler runs. The pane holds a pointer back to this scroller, which the
 * destructor clears only if it is still this one.
 */
#include "winframe/scroller.h"

#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>

#include "winframe/window.h"

namespace {

// Adding and removing callbacks share this list, so every callback added is also removed.
const char* const kCallbacks[] = {XmNincrementCallback, XmNdecrementCallback, XmNpageIncrementCallback,
                                  XmNpageDecrementCallback, XmNtoTopCallback, XmNtoBottomCallback,
                                  XmNdragCallback, XmNvalueChangedCallback};

}  // namespace

zScroller::zScroller(zPane* pane) : pane_(pane) {
  bar_ = pane ? pane->verticalScrollBar() : nullptr;
  if (bar_)
    for (const char* cb : kCallbacks) XtAddCallback(bar_, cb, scrollCb, this);
  if (pane_) pane_->attachScroller(this);
  showState();
}

zScroller::~zScroller() {
  // The pane's pointer is cleared only while it still refers to this scroller.
  if (pane_ && pane_->scroller() == this) pane_->attachScroller(nullptr);
  detach();
}

void zScroller::detach() {
  if (bar_)
    for (const char* cb : kCallbacks) XtRemoveCallback(bar_, cb, scrollCb, this);
  // With bar_ null, showState does nothing and no callbacks remain.
  bar_ = nullptr;
  pane_ = nullptr;
}

void zScroller::setPosition(int p) {
  state_.setPosition(p);
  showState();
}

void zScroller::setRange(int min, int max) {
  state_.setRange(min, max);
  showState();
}

void zScroller::setPageIncrement(int p) {
  state_.pageIncrement = p < 1 ? 1 : p;
  showState();
}

void zScroller::showState() {
  if (!bar_) return;
  MotifScrollValues v = state_.motifValues();
  XtVaSetValues(bar_, XmNminimum, v.minimum, XmNmaximum, v.maximum, XmNvalue, v.value, XmNsliderSize,
                v.sliderSize, XmNincrement, v.increment, XmNpageIncrement, v.pageIncrement, nullptr);
}

void zScroller::perform(ScrollAction action, int thumb) {
  // Even when the position is unchanged, the clamped state is shown again so the bar matches it.
  if (!state_.apply(action, thumb)) {
    showState();
    return;
  }
  showState();
  switch (action) {
    case kScrollLineUp:
    case kScrollLineDown: onLine(); break;
    case kScrollPageUp:
    case kScrollPageDown: onPage(); break;
    case kScrollToTop: onTop(); break;
    case kScrollToBottom: onBottom(); break;
    case kScrollThumbPosition: onThumbPosition(); break;
    case kScrollThumbTrack: onThumbTrack(); break;
  }
}

void zScroller::scrollCb(Widget, XtPointer self, XtPointer call) {
  auto* s = static_cast<zScroller*>(self);
  auto* cbs = static_cast<XmScrollBarCallbackStruct*>(call);
  ScrollAction action;
  switch (cbs->reason) {
    case XmCR_INCREMENT: action = kScrollLineDown; break;
    case XmCR_DECREMENT: action = kScrollLineUp; break;
    case XmCR_PAGE_INCREMENT: action = kScrollPageDown; break;
    case XmCR_PAGE_DECREMENT: action = kScrollPageUp; break;
    case XmCR_TO_TOP: action = kScrollToTop; break;
    case XmCR_TO_BOTTOM: action = kScrollToBottom; break;
    case XmCR_DRAG: action = kScrollThumbTrack; break;
    // Every other reason, including value changed, counts as the thumb being released at the bar's
    // value.
    default: action = kScrollThumbPosition; break;
  }
  // cbs->value is used only by the thumb actions.
  s->perform(action, cbs->value);
}
