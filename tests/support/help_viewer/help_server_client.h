#pragma once

// A help-server client for tests: a window of its own on the display, the
// viewer started as a separate process with that window in its command
// line, the start and end messages received, commands written into the
// viewer's property and announced with a client message, and what can be
// seen of the viewer's window (title, geometry, pixels).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/x11/child_process.h"
#include "tests/support/x11/x11_client.h"

struct ServerMessage {
  bool received = false;
  long data[5] = {0, 0, 0, 0, 0};
  Atom type = 0;
  int format = 0;
};

class HelpServerClient {
 public:
  HelpServerClient() {
    toleratePeerWindowErrors();
    // One connection stays open for the whole test program: a server that
    // resets when its last client leaves refuses the next one for a moment.
    static Display* keepAlive = XOpenDisplay(nullptr);
    (void)keepAlive;
    dpy_ = XOpenDisplay(nullptr);
    if (!dpy_) return;
    window_ = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 10, 10, 0, 0, 0);
    messagesAtom_ = XInternAtom(dpy_, "_MOTIF_WM_MESSAGES", False);
    XSync(dpy_, False);
  }
  ~HelpServerClient() {
    viewer_.reset();
    if (dpy_) XCloseDisplay(dpy_);
  }
  HelpServerClient(const HelpServerClient&) = delete;
  HelpServerClient& operator=(const HelpServerClient&) = delete;

  Display* display() const { return dpy_; }
  Window clientWindow() const { return window_; }
  Atom serverAtom() const { return serverAtom_; }
  Window viewerWindow() const { return viewerWindow_; }
  ChildProcess& process() { return *viewer_; }

  /// Starts the viewer in help-server mode for this client's window and
  /// waits for its start message; the viewer's window then is known.
  /// `workDir`: the viewer's working directory (for relative file names).
  ServerMessage start(const std::string& program, const std::string& errPath, const std::string& nonce = "t",
                      const std::string& workDir = "") {
    const std::string server = "HelpServer" + std::to_string(window_) + "." + nonce;
    serverAtom_ = XInternAtom(dpy_, server.c_str(), False);
    viewer_ = std::make_unique<ChildProcess>(program, std::vector<std::string>{"-S" + server}, "/dev/null", errPath,
                                             workDir);
    ServerMessage m = waitMessage(10000);
    if (m.received && m.data[2] == 1) viewerWindow_ = static_cast<Window>(m.data[3]);
    return m;
  }

  /// Destroys this client's window, as a client that goes away before
  /// the viewer does.
  void destroyClientWindow() {
    XDestroyWindow(dpy_, window_);
    XSync(dpy_, False);
  }

  /// From now on, client messages that the viewer sends to the root window
  /// (window-manager requests such as WM_CHANGE_STATE) are seen too.
  void watchRoot() {
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
  }

  /// The next client message of `type` about window `about` that reached
  /// the root window, waiting up to `ms` (other events are dropped).
  ServerMessage waitRootMessage(Window about, Atom type, int ms) {
    return nextClientMessage(ms, [&](const XClientMessageEvent& e) {
      return e.window == about && e.message_type == type;
    });
  }

  /// The next client message on this client's window, waiting up to `ms`.
  ServerMessage waitMessage(int ms) {
    return nextClientMessage(ms, [&](const XClientMessageEvent& e) { return e.window == window_; });
  }

 private:
  ServerMessage nextClientMessage(int ms, const std::function<bool(const XClientMessageEvent&)>& wanted) {
    ServerMessage m;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      while (XPending(dpy_)) {
        XEvent e;
        XNextEvent(dpy_, &e);
        if (e.type == ClientMessage && wanted(e.xclient)) {
          m.received = true;
          m.type = e.xclient.message_type;
          m.format = e.xclient.format;
          for (int i = 0; i < 5; ++i) m.data[i] = e.xclient.data.l[i];
          return m;
        }
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return m;
      pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left.count() < 100 ? left.count() : 100));
    }
  }

 public:
  /// Writes the commands (each ended by a NUL) into the viewer's property
  /// and announces them.
  void send(const std::vector<std::string>& commands) {
    std::string bytes;
    for (const std::string& c : commands) bytes += c + '\0';
    sendBytes(bytes, XA_STRING);
  }
  void sendBytes(const std::string& bytes, Atom type) {
    XChangeProperty(dpy_, viewerWindow_, serverAtom_, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = viewerWindow_;
    e.xclient.message_type = messagesAtom_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(serverAtom_);
    XSendEvent(dpy_, viewerWindow_, False, 0, &e);
    XSync(dpy_, False);
  }

  /// Sends WM_PROTOCOLS / WM_DELETE_WINDOW, as a window manager's close does.
  void closeLikeWindowManager(Window w) { sendDeleteWindow(dpy_, w); }

  bool propertyPresent() {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy_, viewerWindow_, serverAtom_, 0, 0, False, AnyPropertyType, &type, &format, &n, &after,
                       &data);
    if (data) XFree(data);
    return type != None;
  }

  std::string title(Window w) {
    char* name = nullptr;
    std::string t;
    if (XFetchName(dpy_, w, &name) && name) {
      t = name;
      XFree(name);
    }
    return t;
  }

  /// x, y (from the root), width, height.
  std::vector<int> geometry(Window w) {
    Window root, child;
    int x, y, rx, ry;
    unsigned width, height, border, depth;
    if (!XGetGeometry(dpy_, w, &root, &x, &y, &width, &height, &border, &depth)) return {};
    XTranslateCoordinates(dpy_, w, root, 0, 0, &rx, &ry, &child);
    return {rx, ry, static_cast<int>(width), static_cast<int>(height)};
  }

  bool viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
  }

  /// The number of pixels of colour 0xRRGGBB in the window (0 while it
  /// is not viewable).
  int countColour(Window w, uint32_t rgb) { return ::countColour(captureDrawable(dpy_, w), rgb); }

  /// A top-level window named `name`, or 0: a child of the root, or of a
  /// window manager's frame around it.
  Window findWindow(const std::string& name, Window under = 0, int depth = 0) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy_, under ? under : DefaultRootWindow(dpy_), &root, &parent, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i)
      if (viewable(kids[i]) && title(kids[i]) == name) found = kids[i];
    for (unsigned i = 0; i < n && !found && depth < 2; ++i)
      if (viewable(kids[i])) found = findWindow(name, kids[i], depth + 1);
    if (kids) XFree(kids);
    return found;
  }

  /// True once no viewable top-level window is named `name`.
  bool waitForNothing(const std::string& name) {
    return waitFor([&] { return findWindow(name) == 0; });
  }

  /// Polls `done` every `stepMs` (50 ms unless told) for up to `ms`.
  static bool waitFor(const std::function<bool()>& done, int ms = 30000, int stepMs = 50) {
    for (int i = 0; i < ms / stepMs; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    return done();
  }

 private:
  Display* dpy_ = nullptr;
  Window window_ = 0;
  Atom messagesAtom_ = 0;
  Atom serverAtom_ = 0;
  Window viewerWindow_ = 0;
  std::unique_ptr<ChildProcess> viewer_;
};
