/*
 * Creates a Motif push button in the parent's client widget. Its activation goes to a bound
 * handler, or else to the parent's onCommand.
 */
#include "winframe/push_button.h"

#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include "winframe/app.h"
#include "winframe/font.h"
#include "winframe/widget_font.h"

zPushButton::zPushButton(zWindow* parent, zLayout* layout, uint32_t style, const char* label, int commandId)
    : zWindow(parent, layout, style), id_(commandId) {
  MnemonicLabel ml = splitMnemonic(label);
  XmString text = XmStringCreateLocalized(const_cast<char*>(ml.text.c_str()));
  Arg args[6];
  int n = 0;
  XtSetArg(args[n], XmNlabelString, text); ++n;
  // The label does not resize the button, so the size from layout is kept; traversal off keeps the
  // button out of keyboard focus traversal.
  XtSetArg(args[n], XmNrecomputeSize, False); ++n;
  XtSetArg(args[n], XmNtraversalOn, False); ++n;
  if (ml.mnemonic) {
    XtSetArg(args[n], XmNmnemonic, static_cast<KeySym>(ml.mnemonic)); ++n;
  }
  Widget parentClient = parent->clientWidget();
  Widget button = XmCreatePushButton(parentClient, const_cast<char*>("button"), args, n);
  XmStringFree(text);
  XtAddCallback(button, XmNactivateCallback, activateCb, this);
  setWidgets(button, button);
  // Once both widgets are set, the parent lays out its children, which includes the new button.
  parent->layoutChildren();
}

void zPushButton::activateCb(Widget, XtPointer self, XtPointer) {
  auto* b = static_cast<zPushButton*>(self);
  // A bound handler replaces the command to the parent, and its return value is ignored.
  if (b->click_) {
    b->click_();
  } else if (b->parent()) {
    b->parent()->onCommand(b->id_);
  }
}

void zPushButton::setButtonColour(const zColor& c) {
  // XmChangeColor recomputes the shadow and select colours from the new background.
  XmChangeColor(widget(), zApp::instance().pixelFor(c));
}

void zPushButton::enable(bool on) { XtSetSensitive(widget(), on ? True : False); }

void zPushButton::setFont(zFont* font) { setWidgetFont(widget(), font); }
