#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "winframe/resource_records.h"
#include "winframe/push_button.h"
#include "winframe/window.h"
#include "winframe/zstring.h"

class zFont;

/// A control of a dialog built from a dialog resource.
class zControl {
 public:
  zControl(Widget w, int id) : widget_(w), id_(id) {}
  virtual ~zControl() = default;
  Widget widget() const { return widget_; }
  int id() const { return id_; }
  void enable(bool on = true);
  void setFont(zFont* font);
  /// Notes where the control belongs (through `frame`, the widget that
  /// holds it): the rectangle of its template, with its size unless
  /// `withSize` is false. keepPlace puts it there.
  void setPlace(Widget frame, const zRect& r, bool withSize);
  /// Puts it at its place, also again after Motif resized it (for the
  /// control's contents).
  void keepPlace();

 private:
  Widget widget_;
  int id_;
  Widget frame_ = nullptr;
  zRect place_;
  bool withSize_ = true;
};

/// An edit field (XmTextField).
class zEditControl : public zControl {
 public:
  using zControl::zControl;
  void setText(const char* text);
  zString text() const;
  void setSelection(int start, int end);
  /// Called after every change of the text.
  void setChangeHandler(std::function<void()> handler);

 private:
  static void changedCb(Widget, XtPointer self, XtPointer);
  std::function<void()> changed_;
};

/// A list box (XmList in a scrolled window); indexes count from 0, -1 is
/// no selection.
class zListBox : public zControl {
 public:
  using zControl::zControl;
  void removeAll();
  void add(const std::vector<std::string>& items);
  int count() const;
  void select(int index);
  int selectedIndex() const;
  /// Called on a double click (or Return) on an item.
  void setDoubleClickHandler(std::function<void()> handler);

 private:
  static void defaultActionCb(Widget, XtPointer self, XtPointer);
  std::function<void()> doubleClick_;
};

/// A dialog frame built from a dialog resource: an XmDialogShell with an
/// XmBulletinBoard holding the controls at their dialog-unit positions in
/// the template's font. Push buttons send their ids to onCommand.
class zDialogFrame : public zWindow {
 public:
  /// Reports "Error: Unable to find dialog resource for id=%d." when the
  /// program has no such dialog; the frame is then empty (loaded() false).
  zDialogFrame(zWindow* parent, unsigned resourceId);
  ~zDialogFrame() override;

  bool loaded() const { return loaded_; }
  Widget shell() const { return shell_; }
  zString title() const { return title_; }
  /// The control with the id (the first one, for repeated ids), or null.
  zControl* control(int id) const;
  zEditControl* edit(int id) const { return dynamic_cast<zEditControl*>(control(id)); }
  zListBox* listBox(int id) const { return dynamic_cast<zListBox*>(control(id)); }

  /// Shows the dialog without waiting (modeless).
  void show(int mode = kShowNormal) override;
  /// Shows the dialog application-modal and runs the events until
  /// endDialog (or a quit request); returns the id given to endDialog.
  int runModal();
  void endDialog(int result);
  bool ended() const { return ended_; }

  /// By default the buttons with ids 1 (OK) and 2 (Cancel) end the dialog.
  int onCommand(int id) override;
  /// The window manager's close: by default ends the dialog with 2.
  int onCloseQuery() override;

 protected:
  Window focusWindow() const override { return shell_ ? XtWindow(shell_) : 0; }

 private:
  void build(const DialogTemplate& t);
  static void activateCb(Widget, XtPointer self, XtPointer);
  static void deleteWindowCb(Widget, XtPointer self, XtPointer);
  static void keyHandler(Widget, XtPointer self, XEvent* e, Boolean*);
  enum { kHandleReturn = 1, kHandleEscape = 2 };

  Widget shell_ = nullptr;
  int keysToHandle_ = 0;
  std::vector<MnemonicKey> mnemonics_;  // of the buttons, which Motif does not take outside menus
  bool loaded_ = false;
  bool ended_ = false;
  int result_ = 0;
  zString title_;
  std::vector<std::unique_ptr<zControl>> controls_;
  std::unique_ptr<zFont> font_;
};
