/*
 * Implements the framework's window tree over Xt and Motif: each zWindow holds an outer widget and
 * a client widget, its children, and layout slots in creation order that layoutChildren turns into
 * child geometry. Drawing-area callbacks and event handlers route Xt events to the virtual
 * operations, with exposures gathered into one rectangle and painted once per run under zDisplay's
 * paint rectangle. deferFocus sets a 150 ms timeout whose handler gives the client window the
 * keyboard unless a modal loop or another top-level window has intervened. zPane builds an
 * XmDrawingArea, alone or in a form beside a vertical scroll bar, and scrolls its contents by
 * copying pixels and clearing what is uncovered or stale.
 */
#include "winframe/window.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/ScrollBar.h>
#include <Xm/Xm.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <cstdint>

#include "winframe/app.h"
#include "winframe/bitmap.h"
#include "winframe/xft_draw_cache.h"
#include "winframe/display.h"
#include "winframe/font.h"
#include "winframe/scroller.h"
#include "winframe/window_style.h"

// Registers with the parent at once, so the child is in both the parent's children and its layout
// slots before any widget exists; derived constructors call setWidgets later.
zWindow::zWindow(zWindow* parent, zLayout* layout, uint32_t style)
    : parent_(parent), layout_(layout), style_(style) {
  if (parent_) parent_->addChild(this);
}

zWindow::~zWindow() {
  // Order matters: the pending focus timeout is removed so focusNow never runs on a deleted
  // window, children are deleted while this widget still exists, and the drawing context is
  // dropped before the widget is destroyed.
  if (focusTimer_) XtRemoveTimeOut(focusTimer_);
  destroyChildren();
  display_.reset();
  if (parent_) parent_->removeChild(this);
  // The drawing-area callbacks and handlers carry this object as client data, so they are removed
  // before the widget is destroyed.
  if (widget_ && !widgetGone_) {
    if (drawingArea_) detachDrawingAreaCallbacks(client_);
    releaseXftDraw(widget_);
    // A parent being destroyed takes its whole widget subtree with it.
    if (!(parent_ && parent_->destroying_)) XtDestroyWidget(widget_);
  }
  widget_ = client_ = nullptr;
}

// Raising each child in turn leaves the last one raised on top, so creation order becomes stacking
// order; children without an X window yet are not raised, but their own children are still
// visited.
void zWindow::restackChildren() {
  for (zWindow* c : children_) {
    if (c->xwindow()) XRaiseWindow(XtDisplay(c->widget()), c->xwindow());
    c->restackChildren();
  }
}

void zWindow::destroyChildren() {
  // destroying_ tells each child's destructor not to destroy its widget itself. Each delete runs
  // the child's destructor, which erases it from children_ through removeChild, so the loop ends
  // once every child is gone.
  destroying_ = true;
  while (!children_.empty()) delete children_.back();
}

// Erases every occurrence of `w` from both lists; a window not present leaves them unchanged.
void zWindow::removeChild(zWindow* w) {
  children_.erase(std::remove(children_.begin(), children_.end(), w), children_.end());
  slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [w](const LayoutSlot& s) { return s.window == w; }),
               slots_.end());
}

// Takes ownership of `margin`; its slot has no window, so layoutChildren gives it a strip in slot
// order but moves nothing into it.
void zWindow::addMargin(zSideLayout* margin) {
  slots_.push_back(LayoutSlot{nullptr, std::unique_ptr<zSideLayout>(margin)});
  layoutChildren();
}

void zWindow::setWidgets(Widget outer, Widget client) {
  widget_ = outer;
  client_ = client;
}

// 0 before the widget is realized, since XtWindow has no window until then.
Window zWindow::xwindow() const { return widget_ ? XtWindow(widget_) : 0; }
Window zWindow::clientXWindow() const { return client_ ? XtWindow(client_) : 0; }

// Reads the client widget's current Xt size; 0 when there is no client widget.
int zWindow::clientWidth() const {
  Dimension w = 0;
  if (client_) XtVaGetValues(client_, XmNwidth, &w, nullptr);
  return w;
}

int zWindow::clientHeight() const {
  Dimension h = 0;
  if (client_) XtVaGetValues(client_, XmNheight, &h, nullptr);
  return h;
}

// Every mode but kShowHide manages the widget; iconic, maximised and restore modes are not told
// apart here.
void zWindow::show(int mode) {
  if (!widget_) return;
  if (mode == kShowHide)
    XtUnmanageChild(widget_);
  else
    XtManageChild(widget_);
}

void zWindow::applyGeometry(const zRect& r) {
  if (!widget_) return;
  Dimension border = 0;
  XtVaGetValues(widget_, XmNborderWidth, &border, nullptr);
  // The rectangle includes the border; X sizes exclude it.
  int w = clampWindowExtent(r.width() - 2 * border);
  int h = clampWindowExtent(r.height() - 2 * border);
  XtVaSetValues(widget_, XmNx, static_cast<Position>(r.left), XmNy, static_cast<Position>(r.top), XmNwidth,
                static_cast<Dimension>(w), XmNheight, static_cast<Dimension>(h), nullptr);
}

void zWindow::moveResize(int x, int y, int w, int h) {
  // Stores the clamped rectangle as the window's own rect_ before applying it; applyGeometry
  // subtracts the border and clamps again.
  rect_ = rectFromSize(x, y, clampWindowExtent(w), clampWindowExtent(h));
  applyGeometry(rect_);
}

// Two passes: side layouts, margins included, in slot order, then fixed layouts in dialog units; a
// child with another layout or none is left where it is.
void zWindow::layoutChildren() {
  zRect client = rectFromSize(0, 0, clientWidth(), clientHeight());
  std::vector<SidePlacement> placements;
  std::vector<zWindow*> sided;  // null for a margin
  // placements and sided stay index-aligned with the rectangles placeSideLayouts returns; a slot
  // whose window has no side layout is left out of both.
  for (const LayoutSlot& slot : slots_) {
    const zSideLayout* side = slot.margin ? slot.margin.get()
                                          : dynamic_cast<const zSideLayout*>(slot.window->layout());
    if (!side) continue;
    placements.push_back(side->placement());
    sided.push_back(slot.window);
  }
  std::vector<zRect> rects = placeSideLayouts(client, placements);
  for (size_t i = 0; i < sided.size(); ++i) {
    // A margin's rectangle only reserves space; there is no window to move.
    if (!sided[i]) continue;
    sided[i]->rect_ = rects[i];
    sided[i]->applyGeometry(rects[i]);
  }
  // Dialog units come from unitFont_ when set, else the default dialog font; the metrics are taken
  // once for all children.
  const DialogFontMetrics dm = unitFont_ ? dialogFontMetrics(*unitFont_) : dialogFontMetrics();
  for (zWindow* c : children_)
    if (auto* f = dynamic_cast<zFixedLayout*>(c->layout())) {
      c->rect_ = f->place(dm.avgCharWidth, dm.height);
      c->applyGeometry(c->rect_);
    }
}

// Ignores the size passed in and lays out from the client widget's current size; answers 1 as
// handled.
int zWindow::onSize(int, int) {
  layoutChildren();
  return 1;
}

// Unhandled commands go up the parent chain; a window without a parent answers 0.
int zWindow::onCommand(int id) { return parent_ ? parent_->onCommand(id) : 0; }

// With erase, XClearArea with zero width and height clears the whole window to its background and,
// exposures being True, generates Expose events. Without erase, a synthetic Expose for the whole
// client area with count 0 reaches exposeCb and repaints over the pixels already there.
void zWindow::invalidate(bool erase) {
  Window w = clientXWindow();
  if (!w) return;
  Display* d = XtDisplay(widget_);
  if (erase) {
    XClearArea(d, w, 0, 0, 0, 0, True);
  } else {
    XExposeEvent e{};
    e.type = Expose;
    e.display = d;
    e.window = w;
    e.width = clientWidth();
    e.height = clientHeight();
    XSendEvent(d, w, False, ExposureMask, reinterpret_cast<XEvent*>(&e));
  }
}

void zWindow::invalidate(const zRect& area) {
  Window w = clientXWindow();
  // Empty or inverted areas are skipped, since XClearArea reads a zero width or height as reaching
  // to the window's edge.
  if (!w || area.width() <= 0 || area.height() <= 0) return;
  XClearArea(XtDisplay(widget_), w, area.left, area.top, static_cast<unsigned>(area.width()),
             static_cast<unsigned>(area.height()), True);
}

void zWindow::setBackgroundColour(const zColor& c) {
  // The colour is kept even before widgets exist; a distinct client widget, as in a pane with a
  // scroll bar, gets the same pixel.
  background_ = c;
  if (!widget_) return;
  unsigned long pixel = zApp::instance().pixelFor(c);
  XtVaSetValues(widget_, XmNbackground, pixel, nullptr);
  if (client_ && client_ != widget_) XtVaSetValues(client_, XmNbackground, pixel, nullptr);
}

void zWindow::setCursorShape(unsigned shape) { setCursor(zCursor::fontCursor(shape)); }

namespace {
// The top-level window (a child of the root) that holds `w`, or 0 for None,
// PointerRoot and the root itself.
Window topLevelOf(Display* d, Window w) {
  Window root = DefaultRootWindow(d);
  // Climbs with XQueryTree until the parent is the root, answering the window just below it; a
  // failed query answers 0. The child list is freed at once because only the parent is used.
  while (w != None && w != PointerRoot && w != root) {
    Window r, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &r, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

// The top-level window holding the keyboard focus, or 0 when the focus is
// nowhere in particular.
Window focusedTopLevel(Display* d) {
  Window w;
  int revert;
  XGetInputFocus(d, &w, &revert);
  return topLevelOf(d, w);
}
}  // namespace

void zWindow::deferFocus() {
  // Cancels a pending request so only the latest runs, and records which top-level holds the focus
  // now so focusNow can tell a window that took the focus since from one that already had it.
  if (focusTimer_) XtRemoveTimeOut(focusTimer_);
  focusTopAtRequest_ = focusedTopLevel(zApp::instance().display());
  focusTimer_ = XtAppAddTimeOut(zApp::instance().context(), 150, focusNow, this);
}

void zWindow::focusNow(XtPointer self, XtIntervalId*) {
  auto* w = static_cast<zWindow*>(self);
  // Xt drops a timeout once it fires, so the id is cleared first and the destructor does not
  // remove it again.
  w->focusTimer_ = 0;
  // A modal dialog that came up meanwhile keeps the keyboard.
  if (zApp::instance().inModal()) return;
  Window target = w->focusWindow();
  if (!target) return;
  Display* d = zApp::instance().display();
  // Nor does another top-level window that took the focus meanwhile (a
  // dialog opened by a key typed just after the frame got the focus).
  Window top = focusedTopLevel(d);
  // Example: the request came while top-level A held the focus and a dialog B opened since; the
  // focused top is B, which is neither A nor the target's top-level, so the focus stays in B.
  if (top && top != w->focusTopAtRequest_ && top != topLevelOf(d, target)) return;
  XWindowAttributes a;
  // X refuses to set the focus on a window that is not viewable, so unmapped targets are skipped.
  if (!XGetWindowAttributes(d, target, &a) || a.map_state != IsViewable) return;
  Window current;
  int revert;
  XGetInputFocus(d, &current, &revert);
  // With RevertToParent the focus passes to the target's parent if the target later stops being
  // viewable.
  if (current != target) XSetInputFocus(d, target, RevertToParent, CurrentTime);
}

Window zWindow::focusWindow() const { return clientXWindow(); }

void zWindow::setCursor(zCursor* cursor) {
  Window w = clientXWindow();
  // A null or invalid cursor leaves the current one in place.
  if (!w || !cursor || !cursor->valid()) return;
  XDefineCursor(XtDisplay(widget_), w, cursor->cursor());
}

zDisplay& zWindow::display() {
  // Made on first use; the destructor drops it before the widget is destroyed.
  if (!display_) display_ = std::make_unique<zDisplay>(this);
  return *display_;
}

void zWindow::attachDrawingAreaCallbacks(Widget area) {
  // drawingArea_ records that these registrations exist so the destructor removes them; each
  // passes this object as client data, which the static handlers cast back.
  drawingArea_ = true;
  XtAddCallback(area, XmNexposeCallback, exposeCb, this);
  XtAddCallback(area, XmNresizeCallback, resizeCb, this);
  XtAddCallback(area, XmNinputCallback, inputCb, this);
  XtAddEventHandler(area, PointerMotionMask, False, motionHandler, this);
  XtAddEventHandler(area, FocusChangeMask, False, focusHandler, this);
}

void zWindow::detachDrawingAreaCallbacks(Widget area) {
  XtRemoveCallback(area, XmNexposeCallback, exposeCb, this);
  XtRemoveCallback(area, XmNresizeCallback, resizeCb, this);
  XtRemoveCallback(area, XmNinputCallback, inputCb, this);
  XtRemoveEventHandler(area, PointerMotionMask, False, motionHandler, this);
  XtRemoveEventHandler(area, FocusChangeMask, False, focusHandler, this);
}

void zWindow::exposeCb(Widget, XtPointer self, XtPointer call) {
  auto* w = static_cast<zWindow*>(self);
  auto* cbs = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (cbs && cbs->event && cbs->event->type == Expose) {
    const XExposeEvent& e = cbs->event->xexpose;
    // Each Expose rectangle is unioned into exposed_. Example: a run with counts 2, 1, 0 paints
    // once, at the third, with the union of all three.
    w->exposed_ = unionRect(w->exposed_, rectFromSize(e.x, e.y, e.width, e.height));
    // Paint once for a run of exposures; the last one carries count 0.
    if (e.count != 0) return;
  }
  // A callback without an Expose event paints whatever has been gathered; exposed_ is cleared
  // before painting so the next run starts empty, and the paint rectangle is reset to empty
  // afterwards.
  zRect area = w->exposed_;
  w->exposed_ = zRect{};
  w->display().setPaintRect(area);
  w->onPaint();
  w->display().setPaintRect(zRect{});
}

namespace {
// An exposure of window `arg` that waits in the queue: window exposures and
// the graphics exposures (or their absence) of copies within it.
Bool pendingExposureOf(Display*, XEvent* e, XPointer arg) {
  // The window id travels through the XPointer argument as an integer. NoExpose is matched only so
  // it leaves the queue; it adds no area.
  const Window w = static_cast<Window>(reinterpret_cast<uintptr_t>(arg));
  switch (e->type) {
    case Expose: return e->xexpose.window == w;
    case GraphicsExpose: return e->xgraphicsexpose.drawable == w;
    case NoExpose: return e->xnoexpose.drawable == w;
    default: return False;
  }
}
}  // namespace

zRect zWindow::takePendingExposures() {
  // Starts from the run exposeCb has begun but not painted; events taken here never reach
  // exposeCb.
  zRect pending = exposed_;
  exposed_ = zRect{};
  Window w = clientXWindow();
  if (!w) return pending;
  Display* d = XtDisplay(widget_);
  // XSync makes the server send every exposure caused by the requests so far; XCheckIfEvent then
  // takes matching events without blocking.
  XSync(d, False);
  XEvent e;
  while (XCheckIfEvent(d, &e, pendingExposureOf, reinterpret_cast<XPointer>(static_cast<uintptr_t>(w)))) {
    if (e.type == Expose)
      pending = unionRect(pending, rectFromSize(e.xexpose.x, e.xexpose.y, e.xexpose.width, e.xexpose.height));
    else if (e.type == GraphicsExpose)
      pending = unionRect(pending, rectFromSize(e.xgraphicsexpose.x, e.xgraphicsexpose.y, e.xgraphicsexpose.width,
                                                e.xgraphicsexpose.height));
  }
  return pending;
}

void zWindow::resizeCb(Widget, XtPointer self, XtPointer) {
  auto* w = static_cast<zWindow*>(self);
  // For a pane with a scroll bar the size passed is the drawing area's, not the form's.
  w->onSize(w->clientWidth(), w->clientHeight());
}

void zWindow::inputCb(Widget, XtPointer self, XtPointer call) {
  auto* cbs = static_cast<XmDrawingAreaCallbackStruct*>(call);
  if (!cbs || !cbs->event) return;
  auto* w = static_cast<zWindow*>(self);
  XEvent* e = cbs->event;
  // Only button and key presses reach operations; other input events, such as releases, are
  // dropped.
  if (e->type == ButtonPress) {
    w->onButtonDown(e->xbutton.x, e->xbutton.y, static_cast<int>(e->xbutton.button));
  } else if (e->type == KeyPress) {
    // Index 0 gives the keysym without Shift.
    w->onKey(XLookupKeysym(&e->xkey, 0));
  }
}

void zWindow::motionHandler(Widget, XtPointer self, XEvent* e, Boolean*) {
  if (e->type == MotionNotify) static_cast<zWindow*>(self)->onMouseMove(e->xmotion.x, e->xmotion.y);
}

void zWindow::focusHandler(Widget, XtPointer self, XEvent* e, Boolean*) {
  // NotifyPointer events go to the window under the pointer while the focus is on the root or
  // PointerRoot, not to a window given the focus, so they are skipped.
  if (e->xfocus.detail == NotifyPointer) return;
  static_cast<zWindow*>(self)->onFocus(e->type == FocusIn ? kFocusIn : kFocusOut);
}

zPane::zPane(zWindow* parent, zLayout* layout, uint32_t style) : zWindow(parent, layout, style) {
  // With no parent the pane goes into the application's top-level shell.
  Widget parentClient = parent ? parent->clientWidget() : zApp::instance().topLevelShell();
  Arg args[6];
  int n = 0;
  // Argument order matters: the form takes only args[3], the border width, and the drawing area
  // inside the form only the first three.
  XtSetArg(args[n], XmNresizePolicy, XmRESIZE_NONE); ++n;
  XtSetArg(args[n], XmNmarginWidth, 0); ++n;
  XtSetArg(args[n], XmNmarginHeight, 0); ++n;
  XtSetArg(args[n], XmNborderWidth, (style & kStyleBorder) ? 1 : 0); ++n;
  XtSetArg(args[n], XmNshadowThickness, 0); ++n;
  XtSetArg(args[n], XmNtraversalOn, False); ++n;
  if (!(style & kStyleVScroll)) {
    // Created unmanaged; it appears once show() manages the outer widget.
    Widget area = XmCreateDrawingArea(parentClient, const_cast<char*>("pane"), args, n);
    setWidgets(area, area);
    attachDrawingAreaCallbacks(area);
  } else {
    // The drawing area fills the form but for the scroll bar at its right.
    Widget form = XmCreateForm(parentClient, const_cast<char*>("scrolledPane"), args + 3, 1);
    vscroll_ = XtVaCreateManagedWidget("verticalScrollBar", xmScrollBarWidgetClass, form, XmNorientation,
                                       XmVERTICAL, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                       XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNtraversalOn, False,
                                       nullptr);
    // In the form the drawing area has no border, and the values set next give it its attachments
    // and keep traversal off.
    Widget area = XmCreateDrawingArea(form, const_cast<char*>("pane"), args, 3);
    XtVaSetValues(area, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, vscroll_,
                  XmNtraversalOn, False, nullptr);
    XtManageChild(area);
    setWidgets(form, area);
    attachDrawingAreaCallbacks(area);
  }
  // NoEventMask with nonmaskable True receives GraphicsExpose and NoExpose, which have no event
  // mask; XCopyArea in scrollContents produces them.
  XtAddEventHandler(clientWidget(), NoEventMask, True, graphicsExposeHandler, this);
  // Lays the parent out again so the new pane gets its rectangle at once.
  if (parent) parent->layoutChildren();
}

zPane::~zPane() {
  // Runs before ~zWindow, while the client widget still exists; the scroller is told first so it
  // stops using the pane.
  if (scroller_) scroller_->detach();
  if (clientWidget()) XtRemoveEventHandler(clientWidget(), NoEventMask, True, graphicsExposeHandler, this);
  // The GC is freed only while the display is still open.
  if (copyGc_ && zApp::instance().displayOpen()) XFreeGC(zApp::instance().display(), copyGc_);
}

void zPane::attachScroller(zScroller* s) {
  // A different scroller already attached is detached first; attaching the same one again changes
  // nothing, and null detaches the current one.
  if (scroller_ && scroller_ != s) scroller_->detach();
  scroller_ = s;
}

// Keys go to the scroller; without one the key is not handled.
int zPane::onKey(unsigned long keysym) { return scroller_ ? scroller_->onKey(keysym) : 0; }

void zPane::scrollContents(int dy, const zRect& within) {
  Window w = clientXWindow();
  // Example: within from top 0 to bottom 100 and dy -20 copies rows 20..99 to 0..79, then clears
  // rows 80..99, which Expose repaints.
  if (!w || dy == 0 || within.width() <= 0 || within.height() <= 0) return;
  Display* d = zApp::instance().display();
  // Made once on the first scroll and kept until the pane is destroyed.
  if (!copyGc_) {
    copyGc_ = XCreateGC(d, w, 0, nullptr);
    XSetGraphicsExposures(d, copyGc_, True);  // obscured parts come back as GraphicsExpose
  }
  // What earlier steps left to paint is not on the screen yet: the copy
  // would carry blank or outdated pixels along. It is painted again where
  // the copy puts it.
  const zRect stale = takePendingExposures();
  int h = within.height();
  unsigned width = static_cast<unsigned>(within.width());
  // A shift of a whole height or more leaves nothing to copy, so the area is only cleared and
  // repainted.
  if (dy >= h || -dy >= h) {
    XClearArea(d, w, within.left, within.top, width, static_cast<unsigned>(h), True);
  } else if (dy < 0) {  // contents move up; the strip at the bottom is new
    XCopyArea(d, w, w, copyGc_, within.left, within.top - dy, width, static_cast<unsigned>(h + dy), within.left,
              within.top);
    XClearArea(d, w, within.left, within.bottom + dy, width, static_cast<unsigned>(-dy), True);
  } else {
    XCopyArea(d, w, w, copyGc_, within.left, within.top, width, static_cast<unsigned>(h - dy), within.left,
              within.top + dy);
    XClearArea(d, w, within.left, within.top, width, static_cast<unsigned>(dy), True);
  }
  // Each rectangle staleAfterScroll gives from the taken exposures, within and dy is cleared after
  // the copy, so its repaint follows the moved pixels.
  for (const zRect& r : staleAfterScroll(stale, within, dy))
    XClearArea(d, w, r.left, r.top, static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()), True);
}

void zPane::graphicsExposeHandler(Widget, XtPointer self, XEvent* e, Boolean*) {
  // Clearing with exposures on turns a GraphicsExpose from XCopyArea into an ordinary Expose that
  // exposeCb paints; NoExpose also arrives here and is ignored.
  if (e->type != GraphicsExpose) return;
  auto* pane = static_cast<zPane*>(self);
  const XGraphicsExposeEvent& g = e->xgraphicsexpose;
  XClearArea(g.display, pane->clientXWindow(), g.x, g.y, static_cast<unsigned>(g.width),
             static_cast<unsigned>(g.height), True);
}
