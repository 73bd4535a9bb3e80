#pragma once

#include <X11/Intrinsic.h>

#include <map>

class zAppFrame;

/// A menu bar built from a menu resource (MenuTemplate) and attached to a
/// frame. An item's activation sends its command id to the frame
/// (zAppFrame::dispatchCommand). "&" marks mnemonics; text after a tab is
/// shown as the key hint; items flagged disabled start insensitive.
class zMenuBar {
 public:
  /// Reports "Error: unable to find menu resource %x" when the program has
  /// no such menu; the bar is then empty.
  zMenuBar(zAppFrame* frame, unsigned resourceId);
  ~zMenuBar();
  zMenuBar(const zMenuBar&) = delete;
  zMenuBar& operator=(const zMenuBar&) = delete;

  bool loaded() const { return bar_ != nullptr; }
  Widget widget() const { return bar_; }
  /// Enables or disables the item with the command id; unknown ids are ignored.
  void enableItem(int commandId, bool on);
  /// The widget of an item, or null.
  Widget item(int commandId) const;

 private:
  static void activateCb(Widget, XtPointer self, XtPointer);
  zAppFrame* frame_;
  Widget bar_ = nullptr;
  std::map<int, Widget> items_;
  std::map<Widget, int> ids_;
};
