#pragma once

#include <ctime>

/// Time as the spooler sees it; tests put a fake in its place.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since the epoch, for `changed` and the due test.
  virtual long now() = 0;
  /// Milliseconds of a steady clock, for the lock's time budget.
  virtual long long steadyMs() = 0;
  virtual void sleepMs(long long ms) = 0;
};

class RealClock : public Clock {
 public:
  long now() override;
  long long steadyMs() override;
  void sleepMs(long long ms) override;
};
