#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <map>
#include <memory>

#include "winframe/window.h"
#include "winframe/zstring.h"

/// An application frame: a top-level window with a title, window-manager
/// decorations from its style bits, and a client area for its children.
/// The first parentless frame becomes the application's main frame and
/// uses the application's top-level shell as its own.
class zMenuBar;

class zAppFrame : public zWindow {
 public:
  zAppFrame(zWindow* parent, zLayout* layout, uint32_t style, const char* title);
  ~zAppFrame() override;

  Widget shell() const { return shell_; }
  void setTitle(const char* title);
  zString title() const { return title_; }

  /// 0 hide, 1 normal (map and raise), 2/6/7 iconic, 3 full screen,
  /// 9 restore (map, raise, and after 3 back to the size and place from
  /// before it); the first show realizes the window.
  void show(int mode = kShowNormal) override;
  /// Sets the window's icon (not owned; it must outlive the frame's use).
  void setIcon(class zIcon* icon);
  /// Moves and resizes the top-level window (sizes clamped to 1).
  void moveResizeFrame(int x, int y, int w, int h);

  /// Attaches a menu bar (owned by the frame from now on; null removes it).
  void setMenuBar(zMenuBar* bar);
  zMenuBar* menuBar() const { return menuBar_.get(); }
  /// Binds a command id to a handler of its own, which then receives it
  /// instead of onCommand.
  void bindCommand(int commandId, std::function<int()> handler);
  /// A command event from a menu item, an accelerator key or a child
  /// control: the bound handler, else onCommand.
  int dispatchCommand(int commandId);

  /// The window manager's close: by default the main frame asks the
  /// application to quit. Answers 1 when handled.
  int onCloseQuery() override;

 protected:
  void applyGeometry(const zRect& r) override;
  Window focusWindow() const override { return shell_ ? XtWindow(shell_) : 0; }

 private:
  static void deleteWindowCb(Widget, XtPointer self, XtPointer);
  static void focusCb(Widget, XtPointer self, XEvent* e, Boolean*);

  std::unique_ptr<zMenuBar> menuBar_;
  std::map<int, std::function<int()>> commandHandlers_;
  Widget shell_ = nullptr;
  bool ownShell_ = false;
  zString title_;
  /// Where the window is: the place to ask a window manager for to put it
  /// back there, and its size.
  zRect placeOnScreen() const;
  bool maximized_ = false;  // full screen by show(3), not placed since
  zRect restoreRect_;       // where show(9) puts it back
};
