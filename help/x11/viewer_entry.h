#pragma once

// The help viewer's entry: standalone with a help file, or a help server
// driven by a client window through a property and client messages.

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <string>

class zApp;
class HelpController;

// The process-wide state of the entry.
struct ViewerContext {
  HelpController* helpController = nullptr;
  Atom messagesAtom = 0;
  Atom serverAtom = 0;
  uint32_t clientWindow = 0;  // 0: no client, no protocol message is sent
  // Client commands waiting for a modal loop to end, in arrival order.
  std::deque<std::string> pending;
  bool running = false;
};

ViewerContext& Viewer();

void RunHelpViewer(zApp& app);
