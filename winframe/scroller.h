#pragma once

#include <X11/Intrinsic.h>

#include "winframe/geometry.h"
#include "winframe/scroll_state.h"

class zPane;

/// A scroller attached to a pane's vertical scroll bar. Before it calls an
/// action's operation the framework has already moved the position for the
/// action; when the position then equals the previous one, no operation is
/// called. The owner records the previous position itself.
class zScroller {
 public:
  explicit zScroller(zPane* pane);
  virtual ~zScroller();
  zScroller(const zScroller&) = delete;
  zScroller& operator=(const zScroller&) = delete;

  zPane* pane() const { return pane_; }
  /// Called by the pane when it goes away first.
  void detach();

  int position() const { return state_.position; }
  void setPosition(int p);
  int previousPosition() const { return state_.previous; }
  void setPreviousPosition(int p) { state_.previous = p; }
  int rangeMin() const { return state_.min; }
  int rangeMax() const { return state_.max; }
  void setRange(int min, int max);
  int pageIncrement() const { return state_.pageIncrement; }
  void setPageIncrement(int p);
  const zRect& documentRect() const { return document_; }
  void setDocumentRect(const zRect& r) { document_ = r; }
  const ScrollState& state() const { return state_; }

  /// Runs an action as if the scroll bar had produced it.
  void perform(ScrollAction action, int thumb = 0);

  // Operations per action; each answers 1 when handled.
  virtual int onLine() { return 0; }
  virtual int onPage() { return 0; }
  virtual int onTop() { return 0; }
  virtual int onBottom() { return 0; }
  virtual int onThumbPosition() { return 0; }
  virtual int onThumbTrack() { return 0; }
  /// A key pressed in the pane; the default keyboard scrolling is none.
  virtual int onKey(unsigned long keysym) { (void)keysym; return 0; }

 private:
  void showState();
  static void scrollCb(Widget, XtPointer self, XtPointer call);

  zPane* pane_;
  Widget bar_ = nullptr;
  ScrollState state_;
  zRect document_;
};
