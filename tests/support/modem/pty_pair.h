#pragma once

// A fresh pty pair per test: the slave stands for the serial port, the test
// holds the master. Termios settings outlive an open of the slave, so a pty
// is never reused between tests.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

struct PtyPair {
  int master = -1;
  std::string slave;

  PtyPair() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
      char name[128];
      if (::ptsname_r(master, name, sizeof name) == 0) slave = name;
    }
  }
  ~PtyPair() { closeMaster(); }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  void send(const std::string& bytes) const {
    ssize_t n = ::write(master, bytes.data(), bytes.size());
    (void)n;
  }
  /// What the port wrote, waiting up to `ms` for the first byte.
  std::string drain(int ms = 200) const {
    std::string out;
    struct pollfd p {master, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
      char buf[4096];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      ms = 50;
    }
    return out;
  }
  struct termios settings() const {
    struct termios t {};
    ::tcgetattr(master, &t);
    return t;
  }
};
