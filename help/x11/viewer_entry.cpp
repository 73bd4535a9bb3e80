/*
 * Runs the help viewer standalone or as a server for a client window. As a server it announces its
 * shell window to the client and takes commands from a string property on each protocol message.
 * It queues them in the shared ViewerContext and runs them through ViewerCommands, deferring while
 * a modal loop runs. At exit it notifies the client.
 */
#include "help/x11/viewer_entry.h"

#include <X11/Xatom.h>
#include <cstdio>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include "help/page_model.h"
#include "help/server_protocol.h"
#include "help/x11/help_controller.h"
#include "help/x11/help_frame.h"
#include "help/x11/resources.h"
#include "help/x11/x_page_fonts.h"
#include "winframe/app.h"
#include "winframe/resources.h"

// Built on the first call and kept for the life of the process; every function here shares it.
ViewerContext& Viewer() {
  static ViewerContext context;
  return context;
}

namespace {

// The client's commands acted out on the controller and the main frame.
class ViewerCommands : public ServerCommandTarget {
 public:
  int OpenHelpFile(const std::string& path) override { return Viewer().helpController->OpenHelpFile(path); }
  int JumpToNumber(int32_t n) override { return Viewer().helpController->JumpToNumber(n); }
  int JumpToName(const std::string& name) override { return Viewer().helpController->JumpToName(name); }
  void ShowMainFrame(int mode) override {
    // Unknown modes do nothing; 0 would hide the window.
    if (mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 7 || mode == 9) MainFrame()->show(mode);
  }
  void ShowFrame(int show) override { MainFrame()->ShowFrame(show); }
  // Clearing clientWindow keeps RunHelpViewer from sending the closing message to a client that
  // asked to close.
  void Close() override {
    Viewer().clientWindow = 0;
    zApp::instance().requestQuit();
  }
  void MoveFrame(int x, int y, int w, int h) override { MainFrame()->moveResizeFrame(x, y, w, h); }
  void SetCaption(const std::string& caption) override { MainFrame()->setTitle(caption.c_str()); }
};

void RunPending() {
  ViewerContext& v = Viewer();
  // A command that processes events can reach here again; the flag makes that inner call return,
  // so the outer loop keeps the queue's order.
  if (v.running) return;
  v.running = true;
  ViewerCommands target;
  // A command that opens a modal loop stops the draining; the rest wait for ScheduleCommands.
  while (!v.pending.empty() && !ModalScope::Active()) {
    std::string command = v.pending.front();
    v.pending.pop_front();
    debugTrace("lumid: command %s", command.c_str());
    RunServerCommand(command, target);
  }
  v.running = false;
}

void RunPendingLater(XtPointer, XtIntervalId*) { RunPending(); }

// Hooked to the end of every modal scope; the 0 ms timeout runs the queue from the main event loop
// rather than inside the hook.
void ScheduleCommands() {
  if (!Viewer().pending.empty()) XtAppAddTimeOut(zApp::instance().context(), 0, RunPendingLater, nullptr);
}

// Reads the command property, at most kMaxCommandPropertyBytes of it, and
// runs its commands, or keeps them while a modal loop runs. The property
// is deleted: a longer one loses its rest, with a word on the error stream,
// rather than running its first commands again at every message.
void OnServerMessage(Widget, XtPointer, XtPointer) {
  ViewerContext& v = Viewer();
  zApp& app = zApp::instance();
  Display* d = app.display();
  Window w = XtWindow(app.topLevelShell());
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units. With delete True, Xlib removes the property only when it was
  // read whole, hence the explicit delete below.
  if (XGetWindowProperty(d, w, v.serverAtom, 0, static_cast<long>(kMaxCommandPropertyBytes / 4), True, XA_STRING,
                         &type, &format, &items, &after, &data) != Success)
    return;
  std::string bytes;
  if (type == XA_STRING && format == 8) bytes.assign(reinterpret_cast<const char*>(data), items);
  if (data) XFree(data);
  if (type != XA_STRING || format != 8) return;
  if (after != 0) {
    XDeleteProperty(d, w, v.serverAtom);
    std::fprintf(stderr, "\nlumid: command property longer than %zu bytes: the rest is ignored\n",
                 kMaxCommandPropertyBytes);
  }
  // SplitPropertyCommands is told whether the bytes were cut short.
  for (std::string& c : SplitPropertyCommands(bytes.data(), bytes.size(), after != 0)) v.pending.push_back(std::move(c));
  if (!ModalScope::Active()) RunPending();
}

void SendClientMessage(long code, long window) {
  ViewerContext& v = Viewer();
  Display* d = zApp::instance().display();
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = v.clientWindow;
  e.xclient.message_type = v.messagesAtom;
  e.xclient.format = 32;
  // Slot 0 carries the protocol atom; slots 2 and 3 carry the code and the window.
  e.xclient.data.l[0] = static_cast<long>(v.serverAtom);
  e.xclient.data.l[1] = 0;
  e.xclient.data.l[2] = code;
  e.xclient.data.l[3] = window;
  e.xclient.data.l[4] = 0;
  XSendEvent(d, v.clientWindow, True, 0, &e);
  // XSync sends the event at once, so it also goes out before the process ends after code 2.
  XSync(d, False);
}

}  // namespace

void RunHelpViewer(zApp& app) {
  // Static, because the style tables keep its address.
  static ZFontFactory fonts;
  ProgramStyleTables().SetFontFactory(&fonts);
  ViewerContext& v = Viewer();
  app.setAppName("Lumid");
  app.setFallbackResources(FallbackResources);
  const std::string commandLine = app.commandLine();
  ViewerArguments args = SplitArguments(commandLine);
  // Set before any command can arrive, so the end of every modal scope reruns the queue.
  ModalScope::SetOnEnd(ScheduleCommands);

  v.helpController = new HelpController(args.Standalone() ? 1 : 0);
  HelpFrame* frame = v.helpController->Frame();
  if (!args.Standalone())
    v.clientWindow = ClientWindowFromCommandLine(commandLine);
  else
    frame->setTitle(loadStringResource(kStringCaption).c_str());
  v.helpController->OpenHelpFile(args.helpFileName);
  v.helpController->Show(1);

  if (v.clientWindow != 0) {
    Display* d = app.display();
    Widget shell = app.topLevelShell();
    v.serverAtom = XInternAtom(d, args.serverString.c_str(), False);
    v.messagesAtom = XInternAtom(d, "_MOTIF_WM_MESSAGES", False);
    XmAddProtocols(shell, v.messagesAtom, &v.serverAtom, 1);
    // The callback is in place before the client is told the window (code 1), so the client's
    // first command is caught.
    XmAddProtocolCallback(shell, v.messagesAtom, v.serverAtom, OnServerMessage, nullptr);
    SendClientMessage(1, static_cast<long>(XtWindow(shell)));
  }
  app.loadAccelerators(kResIdAccelerators);
  app.runEventLoop();
  if (v.clientWindow != 0) SendClientMessage(2, 0);
  DeletePendingWindows();
  delete v.helpController;
  v.helpController = nullptr;
}
