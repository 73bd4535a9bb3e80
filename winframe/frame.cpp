#include "winframe/frame.h"

#include <Xm/DrawingA.h>
#include <Xm/MainW.h>
#include <Xm/Protocols.h>
#include <Xm/Xm.h>

#include "winframe/app.h"
#include "winframe/bitmap.h"
#include "winframe/menu_bar.h"
#include "winframe/window_style.h"

zAppFrame::zAppFrame(zWindow* parent, zLayout* layout, uint32_t style, const char* title)
    : zWindow(parent, layout, style), title_(title) {
  zApp& app = zApp::instance();
  Display* d = app.display();
  if (!parent && !app.shellTaken()) {
    shell_ = app.topLevelShell();
    app.takeShell();
    if (!app.mainFrame()) app.setMainFrame(this);
  } else {
    shell_ = XtAppCreateShell(nullptr, app.appName().c_str(), topLevelShellWidgetClass, d, nullptr, 0);
    ownShell_ = true;
  }

  MwmHints hints = mwmHintsForStyle(style);
  XtVaSetValues(shell_, XmNmwmDecorations, static_cast<int>(hints.decorations), XmNmwmFunctions,
                static_cast<int>(hints.functions), XmNdeleteResponse, XmDO_NOTHING, XmNallowShellResize,
                False, nullptr);
  // Without a title the window has none (not the program's name); its icon
  // is named as its title.
  XtVaSetValues(shell_, XmNtitle, title ? title : "", XmNiconName, title ? title : "", nullptr);
  Atom wmDelete = XmInternAtom(d, const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(shell_, wmDelete, deleteWindowCb, this);
  XtAddEventHandler(shell_, FocusChangeMask, False, focusCb, this);

  Widget main = XmCreateMainWindow(shell_, const_cast<char*>("frame"), nullptr, 0);
  Arg args[5];
  int n = 0;
  XtSetArg(args[n], XmNresizePolicy, XmRESIZE_NONE); ++n;
  XtSetArg(args[n], XmNmarginWidth, 0); ++n;
  XtSetArg(args[n], XmNmarginHeight, 0); ++n;
  Widget client = XmCreateDrawingArea(main, const_cast<char*>("client"), args, n);
  XtVaSetValues(main, XmNworkWindow, client, nullptr);
  XtManageChild(client);
  XtManageChild(main);
  setWidgets(main, client);
  attachDrawingAreaCallbacks(client);

  zRect r;
  if (!parent && (!layout || dynamic_cast<zDefaultLayout*>(layout)))
    r = defaultFrameRect(app.screenWidth(), app.screenHeight(), app.nextRandom());
  else
    r = rectFromSize(0, 0, app.screenWidth() / 2, app.screenHeight() / 3);
  moveResizeFrame(r.left, r.top, r.width(), r.height());
}

zAppFrame::~zAppFrame() {
  menuBar_.reset();
  if (zApp::exists() && zApp::instance().mainFrame() == this) zApp::instance().setMainFrame(nullptr);
  if (shell_) {
    Atom wmDelete = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
    XmRemoveWMProtocolCallback(shell_, wmDelete, deleteWindowCb, this);
    XtRemoveEventHandler(shell_, FocusChangeMask, False, focusCb, this);
  }
  if (ownShell_) {
    // The shell takes the whole widget tree of the frame with it.
    destroyChildren();
    detachDrawingAreaCallbacks(clientWidget());
    XtDestroyWidget(shell_);
    widgetGone_ = true;
  }
}

void zAppFrame::setTitle(const char* title) {
  title_ = title ? title : "";
  XtVaSetValues(shell_, XmNtitle, title_.c_str(), XmNiconName, title_.c_str(), nullptr);
}

void zAppFrame::applyGeometry(const zRect& r) {
  if (XtIsRealized(shell_)) {
    // Place and size asked for whole every time: Xt would leave out what
    // equals the geometry it last heard of, which a window manager may not
    // have confirmed yet (full screen and back at once would keep the full
    // size). Xt learns the outcome from the ConfigureNotify that follows.
    XMoveResizeWindow(XtDisplay(shell_), XtWindow(shell_), r.left, r.top,
                      static_cast<unsigned>(clampWindowExtent(r.width())),
                      static_cast<unsigned>(clampWindowExtent(r.height())));
    return;
  }
  XtVaSetValues(shell_, XmNx, static_cast<Position>(r.left), XmNy, static_cast<Position>(r.top), XmNwidth,
                static_cast<Dimension>(clampWindowExtent(r.width())), XmNheight,
                static_cast<Dimension>(clampWindowExtent(r.height())), nullptr);
  // Until the window exists nothing resizes the client area for us.
  if (!XtIsRealized(shell_) && clientWidget()) {
    XtVaSetValues(clientWidget(), XmNwidth, static_cast<Dimension>(clampWindowExtent(r.width())), XmNheight,
                  static_cast<Dimension>(clampWindowExtent(r.height())), nullptr);
    layoutChildren();
  }
}

void zAppFrame::moveResizeFrame(int x, int y, int w, int h) {
  maximized_ = false;  // placed anew: nothing to restore
  moveResize(x, y, w, h);
}

zRect zAppFrame::placeOnScreen() const {
  Display* d = XtDisplay(shell_);
  Window w = XtWindow(shell_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return rect();
  // A window manager asked to move a window places its frame (title bar
  // and border) there: the place to ask for again is the corner of the
  // frame inside its border, the outermost window below the root that
  // holds ours. Without a window manager that is our own window.
  Window outer = w, root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  while (XQueryTree(d, outer, &root, &parent, &children, &count)) {
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    outer = parent;
  }
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, outer, a.root, 0, 0, &x, &y, &child);
  return rectFromSize(x, y, a.width, a.height);
}

void zAppFrame::show(int mode) {
  Display* d = XtDisplay(shell_);
  if (mode == kShowHide) {
    if (XtIsRealized(shell_)) XtUnmapWidget(shell_);
    return;
  }
  if (!XtIsRealized(shell_)) {
    layoutChildren();
    XtRealizeWidget(shell_);
    // Xt creates sibling windows in an order of its own.
    restackChildren();
  }
  Window w = XtWindow(shell_);
  switch (mode) {
    case kShowIconic:
    case kShowMinimized:
    case kShowMinNoActive:
      XtMapWidget(shell_);
      XIconifyWindow(d, w, DefaultScreen(d));
      break;
    case kShowMaximized: {
      XtMapWidget(shell_);
      // Restore goes back to where the window was before the first of these.
      if (!maximized_) {
        restoreRect_ = placeOnScreen();
        maximized_ = true;
      }
      zApp& app = zApp::instance();
      moveResize(0, 0, app.screenWidth(), app.screenHeight());
      break;
    }
    case kShowRestore:
      XtMapWidget(shell_);
      if (maximized_) {
        maximized_ = false;
        moveResize(restoreRect_.left, restoreRect_.top, restoreRect_.width(), restoreRect_.height());
      }
      XRaiseWindow(d, w);
      break;
    default:
      XtMapWidget(shell_);
      XRaiseWindow(d, w);
      break;
  }
  XFlush(d);
}

int zAppFrame::onCloseQuery() {
  if (zApp::instance().mainFrame() == this) zApp::instance().requestQuit();
  return 1;
}

void zAppFrame::deleteWindowCb(Widget, XtPointer self, XtPointer) {
  static_cast<zAppFrame*>(self)->onCloseQuery();
}

void zAppFrame::focusCb(Widget, XtPointer self, XEvent* e, Boolean*) {
  if (e->xfocus.detail == NotifyPointer || e->xfocus.detail == NotifyInferior) return;
  auto* f = static_cast<zAppFrame*>(self);
  f->onActivate(e->type == FocusIn ? 1 : 0);
  f->onFocus(e->type == FocusIn ? kFocusIn : kFocusOut);
}

void zAppFrame::setMenuBar(zMenuBar* bar) { menuBar_.reset(bar); }

void zAppFrame::bindCommand(int commandId, std::function<int()> handler) {
  commandHandlers_[commandId] = std::move(handler);
}

int zAppFrame::dispatchCommand(int commandId) {
  auto it = commandHandlers_.find(commandId);
  if (it != commandHandlers_.end()) return it->second();
  return onCommand(commandId);
}

void zAppFrame::setIcon(zIcon* icon) {
  if (!icon || !icon->valid()) return;
  XtVaSetValues(shell_, XmNiconPixmap, icon->pixmap(), XmNiconMask, icon->mask(), nullptr);
}
