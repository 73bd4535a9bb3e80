// The receiving-daemon double as a program, for end-to-end runs of the sender.
#include <cstdio>

#include "rx_daemon_double.h"

int main(int argc, char** argv) {
  RxDaemonOptions options;
  if (!parseRxDaemonArgs(argc, argv, options)) {
    std::fprintf(stderr, "usage: fake_rxd --home DIR --dev NAME [options]\n");
    return 2;
  }
  options.readyFd = 1;
  return runRxDaemon(options);
}
