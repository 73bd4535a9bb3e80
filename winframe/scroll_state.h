#pragma once

// The state of a vertical scroll bar as the framework's scroller keeps it:
// a position inside [min, max], the previous position (recorded by the
// scroller's owner after each scroll), the line and page increments. Plain
// arithmetic, tested headless.

enum ScrollAction {
  kScrollLineUp,
  kScrollLineDown,
  kScrollPageUp,
  kScrollPageDown,
  kScrollToTop,
  kScrollToBottom,
  kScrollThumbTrack,     // thumb dragged
  kScrollThumbPosition,  // thumb released
};

/// What a Motif scroll bar needs to show a ScrollState: Motif's maximum is
/// exclusive of the slider, and the slider is at least 1.
struct MotifScrollValues {
  int minimum;
  int maximum;
  int value;
  int sliderSize;
  int increment;
  int pageIncrement;
};

struct ScrollState {
  int min = 0;
  int max = 0;
  int position = 0;
  int previous = 0;
  int lineIncrement = 1;
  int pageIncrement = 1;

  /// Sets the range (max below min becomes min) and keeps the position in it.
  void setRange(int newMin, int newMax);
  /// Sets the position, clamped into the range.
  void setPosition(int p);
  /// Moves the position for an action (`thumb` is the thumb's value for the
  /// thumb actions); true when it now differs from the previous position,
  /// that is when the scroller's handler for the action is to run.
  bool apply(ScrollAction action, int thumb = 0);
  bool empty() const { return max <= min; }

  MotifScrollValues motifValues() const;
};
