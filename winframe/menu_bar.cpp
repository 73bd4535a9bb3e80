/*
 * Builds a Motif menu bar from a menu resource's flat record list in one pass, keeping a stack of
 * open pulldowns so each popup record's entries land under its cascade button. Each push item goes
 * into two maps, command id to widget and widget to id. enableItem uses the first map to find an
 * item; the shared activate callback uses the second to turn the pressed widget back into a
 * command for the frame. The destructor removes those callbacks before it detaches and destroys
 * the bar.
 */
#include "winframe/menu_bar.h"

#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "winframe/frame.h"
#include "winframe/push_button.h"
#include "winframe/resource_records.h"
#include "winframe/resources.h"

namespace {

// Sets label, mnemonic and key hint of a menu entry from its resource label.
void setLabel(Widget w, const char* label) {
  std::string text = label ? label : "";
  std::string hint;
  // Only the first tab splits the label. For example "&Open\tCtrl+O" shows "Open" with mnemonic O
  // and the hint "Ctrl+O".
  size_t tab = text.find('\t');
  if (tab != std::string::npos) {
    hint = text.substr(tab + 1);
    text.resize(tab);
  }
  MnemonicLabel ml = splitMnemonic(text.c_str());
  XmString s = XmStringCreateLocalized(const_cast<char*>(ml.text.c_str()));
  XtVaSetValues(w, XmNlabelString, s, nullptr);
  XmStringFree(s);
  if (ml.mnemonic) XtVaSetValues(w, XmNmnemonic, static_cast<KeySym>(ml.mnemonic), nullptr);
  if (!hint.empty()) {
    XmString h = XmStringCreateLocalized(const_cast<char*>(hint.c_str()));
    XtVaSetValues(w, XmNacceleratorText, h, nullptr);
    XmStringFree(h);
  }
}

}  // namespace

zMenuBar::zMenuBar(zAppFrame* frame, unsigned resourceId) : frame_(frame) {
  auto* menu = static_cast<const MenuTemplate*>(findResource(resourceId, kResMenu));
  // The nesting check comes first, so the walk below always reaches kMenuEnd and never closes more
  // popups than it opened. On failure bar_ stays null, so loaded() is false and the destructor
  // skips the bar.
  if (!menu || !menuTemplateWellFormed(menu)) {
    std::fprintf(stderr, "Error: unable to find menu resource %x\n", resourceId);
    return;
  }
  bar_ = XmCreateMenuBar(frame->widget(), const_cast<char*>("menuBar"), nullptr, 0);
  // The back of this stack is where the next record is created; the bar itself sits at the bottom.
  std::vector<Widget> parents{bar_};
  for (int i = 0; menu[i].kind != kMenuEnd; ++i) {
    const MenuTemplate& e = menu[i];
    Widget parent = parents.back();
    switch (e.kind) {
      case kMenuPopup: {
        Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char*>("pulldown"), nullptr, 0);
        Widget cascade = XmCreateCascadeButton(parent, const_cast<char*>("cascade"), nullptr, 0);
        XtVaSetValues(cascade, XmNsubMenuId, pulldown, nullptr);
        setLabel(cascade, e.label);
        if (e.flags & kMenuDisabled) XtSetSensitive(cascade, False);
        XtManageChild(cascade);
        // Records that follow go into this pulldown until its matching end-popup record.
        parents.push_back(pulldown);
        break;
      }
      case kMenuEndPopup:
        // The guard keeps the bar on the stack, so parents.back() is never empty.
        if (parents.size() > 1) parents.pop_back();
        break;
      case kMenuSeparator:
        XtManageChild(XmCreateSeparator(parent, const_cast<char*>("separator"), nullptr, 0));
        break;
      // Every other kind lands here; after the check above, that is only kMenuItem.
      default: {
        Widget item = XmCreatePushButton(parent, const_cast<char*>("item"), nullptr, 0);
        setLabel(item, e.label);
        if (e.flags & kMenuDisabled) XtSetSensitive(item, False);
        XtAddCallback(item, XmNactivateCallback, activateCb, this);
        XtManageChild(item);
        // With a duplicate command id, items_ keeps the last widget, while ids_ keeps both
        // widgets, so both still dispatch.
        items_[e.commandId] = item;
        ids_[item] = e.commandId;
        break;
      }
    }
  }
  XtManageChild(bar_);
  // Sets the frame widget's XmNmenuBar, which makes this its menu bar.
  XtVaSetValues(frame->widget(), XmNmenuBar, bar_, nullptr);
}

zMenuBar::~zMenuBar() {
  // Removing each item's callback means none can reach this object once it is gone.
  for (auto& [w, id] : ids_) XtRemoveCallback(w, XmNactivateCallback, activateCb, this);
  if (bar_) {
    // The frame's reference to the bar is cleared before the bar is destroyed.
    XtVaSetValues(frame_->widget(), XmNmenuBar, nullptr, nullptr);
    XtDestroyWidget(bar_);
  }
}

void zMenuBar::enableItem(int commandId, bool on) {
  if (Widget w = item(commandId)) XtSetSensitive(w, on ? True : False);
}

Widget zMenuBar::item(int commandId) const {
  auto it = items_.find(commandId);
  return it == items_.end() ? nullptr : it->second;
}

void zMenuBar::activateCb(Widget w, XtPointer self, XtPointer) {
  auto* bar = static_cast<zMenuBar*>(self);
  // Widgets missing from the map are ignored.
  auto it = bar->ids_.find(w);
  if (it != bar->ids_.end()) bar->frame_->dispatchCommand(it->second);
}
