/*
 * Wall-clock seconds and millisecond sleeps for the spooler.
 */
#include "clock.h"

#include <cerrno>

long RealClock::now() { return static_cast<long>(std::time(nullptr)); }

void RealClock::sleepMs(long long ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
  // An interrupting signal resumes the sleep with the time still left.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}
