#pragma once

#include <ctime>

/// Time as the spooler sees it; tests put a fake in its place.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since the epoch, for `changed` and the due test.
  virtual long now() = 0;
  virtual void sleepMs(long long ms) = 0;
};

class RealClock : public Clock {
 public:
  long now() override;
  void sleepMs(long long ms) override;
};
