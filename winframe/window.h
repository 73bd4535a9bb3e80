#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "winframe/colour.h"
#include "winframe/geometry.h"
#include "winframe/layout.h"

class zDisplay;

/// Show modes of show(): 0 hide, 1 normal, 2/6/7 iconic, 3 full screen, 9 restore.
enum ShowMode { kShowHide = 0, kShowNormal = 1, kShowIconic = 2, kShowMaximized = 3,
                kShowMinimized = 6, kShowMinNoActive = 7, kShowRestore = 9 };

/// Focus event codes passed to onFocus.
enum FocusCode { kFocusIn = 7, kFocusOut = 8 };

/// A window of the framework: one widget (the outer one) and the widget its
/// children go into, its layout, its children and the event operations a
/// derived class overrides. Handlers answer 1 for handled, 0 for not.
class zWindow {
 public:
  /// `layout` is owned by the window (may be null for none).
  zWindow(zWindow* parent, zLayout* layout, uint32_t style);
  virtual ~zWindow();
  zWindow(const zWindow&) = delete;
  zWindow& operator=(const zWindow&) = delete;

  zWindow* parent() const { return parent_; }
  uint32_t style() const { return style_; }
  Widget widget() const { return widget_; }
  Widget clientWidget() const { return client_; }
  /// The outer X window (stacking, geometry).
  Window xwindow() const;
  /// The X window of the client area, where the window draws.
  Window clientXWindow() const;
  zLayout* layout() const { return layout_.get(); }

  virtual void show(int mode = kShowNormal);

  /// The rectangle the layout gave the window, in the parent's client area.
  zRect rect() const { return rect_; }
  /// Size of the client area.
  int clientWidth() const;
  int clientHeight() const;

  void moveResize(int x, int y, int w, int h);
  /// A side layout without a window (a margin), taking its strip in
  /// creation order among the children's layouts. Owned by this window.
  void addMargin(zSideLayout* margin);
  /// Places every child by its layout in the current client area.
  void layoutChildren();
  /// The font whose average width and height give the dialog units of the
  /// children's fixed layouts (not owned); null, the default, for the
  /// dialog font.
  void setUnitFont(class zFont* font) { unitFont_ = font; }

  void invalidate(bool erase = true);
  /// Erases `area` of the client (window coordinates) and repaints it.
  void invalidate(const zRect& area);
  void setBackgroundColour(const zColor& c);
  zColor backgroundColour() const { return background_; }
  void setCursorShape(unsigned shape);
  /// Sets the window's mouse cursor (not owned).
  void setCursor(class zCursor* cursor);

  /// Gives the window the keyboard focus 150 ms from now, once the events
  /// in hand are through; nothing happens when the window is gone by then,
  /// not viewable, or focused already, or while a modal loop runs (its
  /// dialog keeps the keyboard). A later request replaces an earlier.
  void deferFocus();

  /// The window's drawing context, made on first use.
  zDisplay& display();

  // Event operations.
  virtual int onSize(int width, int height);
  virtual int onPaint() { return 0; }
  virtual int onCommand(int id);
  virtual int onCloseQuery() { return 0; }
  virtual int onFocus(int code) { (void)code; return 0; }
  virtual int onActivate(int active) { (void)active; return 0; }
  virtual int onButtonDown(int x, int y, int button) { (void)x; (void)y; (void)button; return 0; }
  virtual int onMouseMove(int x, int y) { (void)x; (void)y; return 0; }
  virtual int onKey(unsigned long keysym) { (void)keysym; return 0; }

 protected:
  /// Called by derived constructors once their widgets exist.
  void setWidgets(Widget outer, Widget client);
  /// The X window that deferFocus gives the focus to.
  virtual Window focusWindow() const;
  /// Sets the geometry of the outer widget.
  virtual void applyGeometry(const zRect& r);
  /// Dispatches expose and resize of an XmDrawingArea to the operations.
  void attachDrawingAreaCallbacks(Widget area);
  void detachDrawingAreaCallbacks(Widget area);

  /// Takes the exposures of the client area that have not been painted yet
  /// out of the event queue (after a round trip, so that all the server
  /// has sent is there), together with a run of exposures begun but not
  /// ended; their bounding rectangle, or an empty one.
  zRect takePendingExposures();

  /// Stacks the child windows in creation order, later ones on top, as
  /// X would if the windows had been created in that order.
  void restackChildren();
  /// Deletes the child windows (their widgets go with this window's).
  void destroyChildren();

  bool destroying_ = false;
  bool widgetGone_ = false;  // destroyed with a widget that owns it

 private:
  void addChild(zWindow* w) {
    children_.push_back(w);
    slots_.push_back(LayoutSlot{w, nullptr});
  }
  void removeChild(zWindow* w);
  static void exposeCb(Widget, XtPointer self, XtPointer call);
  static void resizeCb(Widget, XtPointer self, XtPointer call);
  static void inputCb(Widget, XtPointer self, XtPointer call);
  static void motionHandler(Widget, XtPointer self, XEvent* e, Boolean*);
  static void focusHandler(Widget, XtPointer self, XEvent* e, Boolean*);
  static void focusNow(XtPointer self, XtIntervalId*);

  zWindow* parent_;
  std::unique_ptr<zLayout> layout_;
  uint32_t style_;
  Widget widget_ = nullptr;
  Widget client_ = nullptr;
  zRect rect_;
  bool drawingArea_ = false;
  zColor background_ = zColor(0xC0, 0xC0, 0xC0);
  std::vector<zWindow*> children_;
  // Children and margins in creation order, as the side layouts see them.
  struct LayoutSlot {
    zWindow* window;
    std::unique_ptr<zSideLayout> margin;
  };
  std::vector<LayoutSlot> slots_;
  std::unique_ptr<zDisplay> display_;
  class zFont* unitFont_ = nullptr;
  XtIntervalId focusTimer_ = 0;
  Window focusTopAtRequest_ = 0;  // top-level holding the focus when deferFocus was asked
  zRect exposed_;  // union of the exposures since the last paint
};

class zScroller;

/// A pane window: an XmDrawingArea inside the parent's client area; with
/// the style bit kStyleVScroll a vertical scroll bar stands at its right.
class zPane : public zWindow {
 public:
  zPane(zWindow* parent, zLayout* layout, uint32_t style);
  ~zPane() override;

  /// The vertical scroll bar, or null without kStyleVScroll.
  Widget verticalScrollBar() const { return vscroll_; }
  /// Attaches a scroller to the scroll bar (not owned; null detaches).
  void attachScroller(zScroller* s);
  zScroller* scroller() const { return scroller_; }
  int onKey(unsigned long keysym) override;

  /// Scrolls the contents of `within` by dy pixels (negative moves them
  /// up): the part still visible is copied, the uncovered strip repainted.
  void scrollContents(int dy, const zRect& within);

 private:
  static void graphicsExposeHandler(Widget, XtPointer self, XEvent* e, Boolean*);
  Widget vscroll_ = nullptr;
  zScroller* scroller_ = nullptr;
  GC copyGc_ = nullptr;
};
