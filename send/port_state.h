#pragma once

// What the port code keeps of the open port between calls, as a member of
// the run's context (SenderContext::port).

#include <termios.h>

#include <string>

/// Termios state of the open port (PortSettings) and the reply reader that
/// stands for the buffered stream on the port.
struct PortState {
  struct termios PortSettings {};
  bool settingsValid = false;
  // Bytes read from the port ahead of the reply reader; reset whenever the
  // descriptor changes, so nothing of an earlier open reaches a later one.
  int readerFd = -1;
  unsigned char ahead[4096] = {};
  int aheadLen = 0;
  int aheadPos = 0;
  // The last command written, until the first line of its reply came: a
  // modem with echo on sends it back first, and that is no reply.
  std::string echo;
};
