/*
 * Owns the single application object, which the rest of the framework reaches through a file-level
 * pointer set in the constructor. The X connection opens lazily on the first call to display(),
 * context() or topLevelShell(); that call installs the error handlers, reads the framework's own
 * resources and makes the application shell. setAppName and setFallbackResources therefore take
 * effect only before that call. Key presses are routed first to per-shell handlers, then to the
 * main frame's accelerator table, then to the Xt dispatcher they replaced, and the release of
 * every key a handler took is swallowed.
 */
#include "winframe/app.h"

#include <Xm/Xm.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "winframe/command_line.h"
#include "winframe/font.h"
#include "winframe/frame.h"
#include "winframe/resource_records.h"

namespace {

// Set by the constructor and cleared by the destructor. The static dispatchers and debugTrace
// reach the application through it, and instance() dereferences it unchecked, so a zApp must
// exist.
zApp* gApp = nullptr;

// The default handler ends the process on any protocol error, such as a
// client window that has gone away; report it and go on instead.
int reportXError(Display* dpy, XErrorEvent* e) {
  char text[256] = "";
  XGetErrorText(dpy, e->error_code, text, sizeof text);
  std::fprintf(stderr, "zApp: X error: %s (request %d.%d, resource 0x%lx)\n", text,
               e->request_code, e->minor_code, e->resourceid);
  return 0;
}

int reportXIOError(Display*) {
  std::fprintf(stderr, "zApp: connection to the X server lost\n");
  // Xlib expects this handler not to return; _Exit ends the process at once without running
  // destructors or atexit handlers.
  std::_Exit(1);
}

void reportXtWarning(String message) {
  // Warnings are dropped unless debugOn was read as true, so warnings raised before the resources
  // are read are never shown.
  if (gApp && gApp->debugOn()) std::fprintf(stderr, "zApp: Xt warning: %s\n", message);
}

struct OwnResources {
  Boolean debugOn;
  Boolean useChildMDI;
  int incFontInDialogBy;
};

// Read from the application shell by readOwnResources; each entry defaults through XmRImmediate to
// False, False and 0 respectively.
XtResource ownResourceList[] = {
    {const_cast<char*>("debugOn"), const_cast<char*>("DebugOn"), XmRBoolean, sizeof(Boolean),
     XtOffsetOf(OwnResources, debugOn), XmRImmediate, (XtPointer)False},
    {const_cast<char*>("useChildMDI"), const_cast<char*>("UseChildMDI"), XmRBoolean, sizeof(Boolean),
     XtOffsetOf(OwnResources, useChildMDI), XmRImmediate, (XtPointer)False},
    {const_cast<char*>("incFontInDialogBy"), const_cast<char*>("IncFontInDialogBy"), XmRInt, sizeof(int),
     XtOffsetOf(OwnResources, incFontInDialogBy), XmRImmediate, (XtPointer)0},
};

}  // namespace

// argv_ copies only the pointers, and XtOpenDisplay later strips the options it recognises from
// argc_ and argv_. The seed mixes the time with the process id shifted 16 bits, so two instances
// started in the same second differ.
zApp::zApp(int argc, char** argv)
    : argc_(argc), argv_(argv, argv + argc),
      commandLine_(joinArguments(argc, argv)),
      randomState_(static_cast<uint32_t>(std::time(nullptr)) ^ (static_cast<uint32_t>(getpid()) << 16)) {
  // Xt expects argv[argc] to be null, as main's argv is.
  argv_.push_back(nullptr);
  gApp = this;
}

zApp::~zApp() {
  if (display_) zFont::releaseStockFonts();
  if (context_) XtDestroyApplicationContext(context_);  // closes the display too
  // Cleared only if no later zApp has replaced this one as the current instance.
  if (gApp == this) gApp = nullptr;
}

zApp& zApp::instance() { return *gApp; }
bool zApp::exists() { return gApp != nullptr; }

void zApp::setFallbackResources(const char* const* lines) {
  fallbacks_.clear();
  // Only the pointers are stored, not the strings. A null list leaves just the terminator.
  for (; lines && *lines; ++lines) fallbacks_.push_back(*lines);
  fallbacks_.push_back(nullptr);
}

void zApp::openDisplay() {
  // Every accessor calls this, and only the first call does the work.
  if (display_) return;
  XSetErrorHandler(reportXError);
  XSetIOErrorHandler(reportXIOError);
  XtToolkitInitialize();
  context_ = XtCreateApplicationContext();
  XtAppSetWarningHandler(context_, reportXtWarning);
  // Skipped when setFallbackResources was never called; after a call the vector always ends with
  // the null terminator Xt needs.
  if (!fallbacks_.empty()) XtAppSetFallbackResources(context_, const_cast<String*>(fallbacks_.data()));
  display_ = XtOpenDisplay(context_, nullptr, nullptr, appName_.c_str(), nullptr, 0, &argc_, argv_.data());
  if (!display_) {
    std::fprintf(stderr, "Error: Can't open display: %s\n", XDisplayName(nullptr));
    std::exit(1);
  }
  Arg args[2];
  int n = 0;
  XtSetArg(args[n], XmNmappedWhenManaged, True); ++n;
  shell_ = XtAppCreateShell(nullptr, appName_.c_str(), applicationShellWidgetClass, display_, args, n);
  // Needs the shell, because the resources are looked up under its name and class.
  readOwnResources();
}

void zApp::readOwnResources() {
  OwnResources r{};
  XtGetApplicationResources(shell_, &r, ownResourceList, XtNumber(ownResourceList), nullptr, 0);
  debugOn_ = r.debugOn;
  useChildMDI_ = r.useChildMDI;
  incFontInDialogBy_ = r.incFontInDialogBy;
}

Display* zApp::display() {
  openDisplay();
  return display_;
}

XtAppContext zApp::context() {
  openDisplay();
  return context_;
}

Widget zApp::topLevelShell() {
  openDisplay();
  return shell_;
}

Widget zApp::dialogOwner(zWindow* parent) {
  zWindow* owner = parent ? parent : mainFrame_;
  return owner && owner->widget() ? owner->widget() : topLevelShell();
}

int zApp::screenWidth() { return DisplayWidth(display(), DefaultScreen(display_)); }
int zApp::screenHeight() { return DisplayHeight(display(), DefaultScreen(display_)); }

int zApp::screenDpi() {
  Display* d = display();
  int mm = DisplayWidthMM(d, DefaultScreen(d));
  // When the server reports no physical width, the answer is 75.
  if (mm <= 0) return 75;
  // Pixels per inch, rounded: 1920 pixels over 508 mm gives 25.4 * 1920 / 508 = 96.
  return static_cast<int>(25.4 * DisplayWidth(d, DefaultScreen(d)) / mm + 0.5);
}

void zApp::runEventLoop() {
  // quit_ is checked only between events, so requestQuit ends the loop once the current handler
  // returns.
  XtAppContext ctx = context();
  while (!quit_) XtAppProcessEvent(ctx, XtIMAll);
}

bool zApp::loadAccelerators(unsigned id) {
  accelerators_ = static_cast<const AcceleratorTable*>(findResource(id, kResAccelerators));
  if (!accelerators_) return false;
  takeKeys();
  return true;
}

void zApp::takeKeys() {
  // XtSetEventDispatcher returns the dispatcher it replaces; both are kept and called for keys
  // that are not taken.
  if (keyDispatcher_) return;
  keyDispatcher_ = XtSetEventDispatcher(display(), KeyPress, dispatchKey);
  keyReleaseDispatcher_ = XtSetEventDispatcher(display(), KeyRelease, dispatchKeyRelease);
}

void zApp::setShellKeys(Widget shell, ShellKeyHandler handler) {
  if (handler) {
    // One handler per shell: a second call for the same shell replaces the first. The dispatchers
    // stay installed after the last handler is removed.
    shellKeys_[shell] = std::move(handler);
    takeKeys();
  } else {
    shellKeys_.erase(shell);
  }
}

// The top-level widget whose window holds `window`, or null.
static Widget shellOfWindow(Display* d, Window window) {
  Widget w = XtWindowToWidget(d, window);
  while (w && !XtIsShell(w)) w = XtParent(w);
  return w;
}

static int acceleratorModifiers(unsigned state) {
  int m = 0;
  if (state & ControlMask) m |= kAccelControl;
  if (state & Mod1Mask) m |= kAccelAlt;
  if (state & ShiftMask) m |= kAccelShift;
  return m;
}

Boolean zApp::dispatchKey(XEvent* e) {
  zApp* app = gApp;
  const Widget shell = app ? shellOfWindow(e->xkey.display, e->xkey.window) : nullptr;
  if (shell) {
    auto own = app->shellKeys_.find(shell);
    // The handler may remove itself: call a copy.
    if (own != app->shellKeys_.end() && ShellKeyHandler(own->second)(e->xkey)) {
      // Remembering the keycode lets dispatchKeyRelease swallow the matching release.
      app->takenKeycodes_.insert(e->xkey.keycode);
      return True;
    }
  }
  // Accelerators belong to the main frame: keys typed into a dialog stay
  // there.
  if (app && app->accelerators_ && app->modal_ == 0 && app->mainFrame_ && shell == app->mainFrame_->shell()) {
    // Index 0 gives the unshifted keysym, so Shift+a is looked up as 'a' with kAccelShift set.
    // Keysyms below 0x100 are Latin-1 and equal their character codes.
    KeySym key = XLookupKeysym(&e->xkey, 0);
    if (key > 0 && key < 0x100) {
      int i = matchAccelerator(app->accelerators_, static_cast<int>(key), acceleratorModifiers(e->xkey.state));
      if (i >= 0) {
        app->takenKeycodes_.insert(e->xkey.keycode);
        // The command runs inside the dispatcher, before Xt sees the event.
        app->mainFrame_->dispatchCommand(app->accelerators_[i].commandId);
        return True;
      }
    }
  }
  return app && app->keyDispatcher_ ? app->keyDispatcher_(e) : False;
}

Boolean zApp::dispatchKeyRelease(XEvent* e) {
  zApp* app = gApp;
  // erase answers 1 only for a taken press, so each taken key swallows exactly one release.
  if (app && app->takenKeycodes_.erase(e->xkey.keycode) > 0) return True;
  return app && app->keyReleaseDispatcher_ ? app->keyReleaseDispatcher_(e) : False;
}

unsigned long zApp::pixelFor(const zColor& c) {
  // Failures are cached too: a colour the colormap cannot supply maps to black and is not retried.
  auto it = pixels_.find(c.rgb());
  if (it != pixels_.end()) return it->second;
  Display* d = display();
  XColor xc{};
  // Multiplying by 257 spreads 0..255 over 0..65535: 255 * 257 = 65535.
  xc.red = static_cast<unsigned short>(c.r * 257);
  xc.green = static_cast<unsigned short>(c.g * 257);
  xc.blue = static_cast<unsigned short>(c.b * 257);
  xc.flags = DoRed | DoGreen | DoBlue;
  unsigned long pixel = BlackPixel(d, DefaultScreen(d));
  if (XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &xc)) pixel = xc.pixel;
  pixels_[c.rgb()] = pixel;
  return pixel;
}

uint32_t zApp::nextRandom() {
  // One linear congruential step modulo 2^32. The low 8 bits, which repeat with the shortest
  // periods, are dropped, leaving 24 bits.
  randomState_ = randomState_ * 1664525u + 1013904223u;
  return randomState_ >> 8;
}

void debugTrace(const char* fmt, ...) {
  if (!gApp || !gApp->debugOn()) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  // Callers give the format without a newline; one is added here.
  std::fputc('\n', stderr);
}

int runApplication(int argc, char** argv, ProgramEntry entry, CompiledResourceLookup lookup) {
  // Installed before entry runs, so findResource works throughout the program.
  setResourceLookup(lookup);
  auto* app = new zApp(argc, argv);
  entry(*app);
  // Deleting the object closes the display after entry returns; the status is 0 whatever entry
  // did.
  delete app;
  return 0;
}
