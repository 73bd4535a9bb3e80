#pragma once

#include <X11/Intrinsic.h>

#include <functional>

/// A repeating timer on the event loop: re-armed before each call of its
/// callback, stopped when destroyed.
class zTimer {
 public:
  zTimer(unsigned long intervalMs, std::function<void()> callback);
  ~zTimer();
  zTimer(const zTimer&) = delete;
  zTimer& operator=(const zTimer&) = delete;

  void stop();

 private:
  static void fire(XtPointer self, XtIntervalId*);
  void arm();

  unsigned long interval_;
  std::function<void()> callback_;
  XtIntervalId id_ = 0;
};
