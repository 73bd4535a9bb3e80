/*
 * Builds and runs Motif dialogs from dialog resource templates. The frame constructor creates a
 * dialog shell, and build then lays out a bulletin board with one control wrapper per template
 * entry, sized from dialog units in the template's font. It also records button mnemonics and
 * which of Return and Escape the frame must handle itself. Push buttons, the key handler, mnemonic
 * keys and the window manager's close all lead to onCommand or onCloseQuery, which by default call
 * endDialog. runModal processes events until that call sets the ended flag. Control wrappers
 * remember their template rectangle and apply it again after Motif resizes them.
 */
#include "winframe/dialog.h"

#include <Xm/BulletinB.h>
#include <Xm/DialogS.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/Xm.h>

#include <X11/keysym.h>

#include <cstdio>

#include "winframe/app.h"
#include "winframe/dialog_extra.h"
#include "winframe/font.h"
#include "winframe/widget_font.h"
#include "winframe/push_button.h"
#include "winframe/resources.h"
#include "winframe/window_style.h"

void zControl::enable(bool on) { XtSetSensitive(widget_, on ? True : False); }

void zControl::setFont(zFont* font) { setWidgetFont(widget_, font); }

// Only records the place; nothing moves until keepPlace, which build calls once every control has
// its font.
void zControl::setPlace(Widget frame, const zRect& r, bool withSize) {
  frame_ = frame;
  place_ = r;
  withSize_ = withSize;
}

// A control with no recorded place is left alone. Width and height are clamped to what a window
// can take. With withSize false only the first two arguments, x and y, are passed, so the widget
// keeps its own size.
void zControl::keepPlace() {
  if (!frame_) return;
  Arg args[4];
  int n = 0;
  XtSetArg(args[n], XmNx, static_cast<Position>(place_.left)); ++n;
  XtSetArg(args[n], XmNy, static_cast<Position>(place_.top)); ++n;
  XtSetArg(args[n], XmNwidth, static_cast<Dimension>(clampWindowExtent(place_.width()))); ++n;
  XtSetArg(args[n], XmNheight, static_cast<Dimension>(clampWindowExtent(place_.height()))); ++n;
  XtSetValues(frame_, args, withSize_ ? n : 2);
}

void zEditControl::setText(const char* text) { XmTextFieldSetString(widget(), const_cast<char*>(text ? text : "")); }

// XmTextFieldGetString returns a copy owned by the caller; it is copied into a zString and then
// released with XtFree.
zString zEditControl::text() const {
  char* s = XmTextFieldGetString(widget());
  zString out(s);
  XtFree(s);
  return out;
}

void zEditControl::setSelection(int start, int end) {
  XmTextFieldSetSelection(widget(), start, end, CurrentTime);
}

void zEditControl::setChangeHandler(std::function<void()> handler) {
  // The Xt callback is added only when no handler was set before; later calls just replace the
  // stored function, so the callback is never registered twice.
  if (!changed_) XtAddCallback(widget(), XmNvalueChangedCallback, changedCb, this);
  changed_ = std::move(handler);
}

void zEditControl::changedCb(Widget, XtPointer self, XtPointer) {
  auto* e = static_cast<zEditControl*>(self);
  if (e->changed_) e->changed_();
}

// A list asks for the height of its items; the dialog's list keeps the
// template's size.
void zListBox::removeAll() {
  XmListDeleteAllItems(widget());
  keepPlace();
}

void zListBox::add(const std::vector<std::string>& items) {
  std::vector<XmString> strings;
  strings.reserve(items.size());
  // Each item becomes a Motif string, and all of them are freed once the list has taken the items.
  for (const std::string& s : items) strings.push_back(XmStringCreateLocalized(const_cast<char*>(s.c_str())));
  // Position 0 appends the items at the end of the list, none of them selected.
  XmListAddItemsUnselected(widget(), strings.data(), static_cast<int>(strings.size()), 0);
  for (XmString s : strings) XmStringFree(s);
  keepPlace();
}

int zListBox::count() const {
  int n = 0;
  XtVaGetValues(widget(), XmNitemCount, &n, nullptr);
  return n;
}

void zListBox::select(int index) {
  // Any index outside 0 to count()-1, -1 included, clears the selection instead; with 3 items,
  // select(3) deselects all.
  if (index < 0 || index >= count()) {
    XmListDeselectAllItems(widget());
    return;
  }
  XmListSelectPos(widget(), index + 1, False);  // Motif counts from 1
  // Scrolls so that the selected item shows as the last visible one.
  XmListSetBottomPos(widget(), index + 1);
}

int zListBox::selectedIndex() const {
  int* positions = nullptr;
  int n = 0;
  int index = -1;
  // Only the first selected position is used, moved to a 0-based index; with no selection the
  // index stays -1.
  if (XmListGetSelectedPos(widget(), &positions, &n) && n > 0) index = positions[0] - 1;
  // The position array is allocated by Motif and must be freed by the caller.
  if (positions) XtFree(reinterpret_cast<char*>(positions));
  return index;
}

void zListBox::setDoubleClickHandler(std::function<void()> handler) {
  if (!doubleClick_) XtAddCallback(widget(), XmNdefaultActionCallback, defaultActionCb, this);
  doubleClick_ = std::move(handler);
}

void zListBox::defaultActionCb(Widget, XtPointer self, XtPointer) {
  auto* l = static_cast<zListBox*>(self);
  if (l->doubleClick_) l->doubleClick_();
}

zDialogFrame::zDialogFrame(zWindow* parent, unsigned resourceId) : zWindow(nullptr, nullptr, 0) {
  (void)parent;
  auto* t = static_cast<const DialogTemplate*>(findResource(resourceId, kResDialog));
  zApp& app = zApp::instance();
  // The dialog belongs to the parent's widget when there is one, otherwise to the application's
  // top-level shell.
  Widget owner = parent && parent->widget() ? parent->widget() : app.topLevelShell();
  Arg args[3];
  int n = 0;
  // XmDO_NOTHING keeps the shell from unmapping itself on the window manager's close, leaving the
  // decision to deleteWindowCb and onCloseQuery.
  XtSetArg(args[n], XmNdeleteResponse, XmDO_NOTHING); ++n;
  XtSetArg(args[n], XmNallowShellResize, False); ++n;
  shell_ = XmCreateDialogShell(owner, const_cast<char*>("dialog"), args, n);
  Atom wmDelete = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(shell_, wmDelete, deleteWindowCb, this);
  // Without a template the frame still gets an empty board as its widget, so widget() has
  // something to manage; loaded_ stays false.
  if (!t) {
    std::fprintf(stderr, "Error: Unable to find dialog resource for id=%d.\n", static_cast<int>(resourceId));
    Widget board = XmCreateBulletinBoard(shell_, const_cast<char*>("board"), nullptr, 0);
    setWidgets(board, board);
    return;
  }
  build(*t);
  loaded_ = true;
}

void zDialogFrame::build(const DialogTemplate& t) {
  zApp& app = zApp::instance();
  // The point size defaults to 8 and is raised by the application's dialog increase. For example,
  // 8 with an increase of 2 gives 10, passed as 100.
  int points = (t.pointSize > 0 ? t.pointSize : 8) + app.incFontInDialogBy();
  font_ = std::make_unique<zFont>(t.fontFace ? t.fontFace : "Helv", zPrPoint(0, points * 10));
  zTextMetrics m = font_->metrics();
  // The template rectangle is turned into pixels from the font's average character width and
  // height.
  zRect box = dialogRectToPixels(t.x, t.y, t.width, t.height, m.avgCharWidth, m.height);
  title_ = t.title ? t.title : "";

  XtVaSetValues(shell_, XmNtitle, title_.c_str(), nullptr);
  Widget board = XtVaCreateWidget("board", xmBulletinBoardWidgetClass, shell_, XmNmarginWidth, 0, XmNmarginHeight,
                                  0, XmNresizePolicy, XmRESIZE_NONE, XmNnoResize, True, XmNautoUnmanage, False,
                                  XmNdefaultPosition, False,  // the template's place, not centred
                                  XmNwidth, static_cast<Dimension>(clampWindowExtent(box.width())), XmNheight,
                                  static_cast<Dimension>(clampWindowExtent(box.height())), nullptr);
  setWidgets(board, board);
  // The dialog's position is given relative to its owner's top-left corner.
  Position ox = 0, oy = 0;
  // Translating (0, 0) of the owner gives its top-left corner in root coordinates, to which the
  // template offset is added.
  XtTranslateCoords(XtParent(shell_), 0, 0, &ox, &oy);
  XtVaSetValues(shell_, XmNx, static_cast<Position>(ox + box.left), XmNy, static_cast<Position>(oy + box.top),
                nullptr);

  // After the board: a bulletin board sets window-manager functions of its own.
  MwmHints hints = mwmHintsForStyle(t.style);
  XtVaSetValues(shell_, XmNmwmDecorations, static_cast<int>(hints.decorations), XmNmwmFunctions,
                static_cast<int>(hints.functions), nullptr);

  Widget initialFocus = nullptr;
  bool hasDefault = false, hasCancel = false;  // buttons of the board that take Return and Escape
  // The control list ends at an entry with class number 0 and a null class name; a null list gives
  // no controls.
  for (const ControlTemplate* c = t.controls; c && !(c->classNumber == 0 && c->className == nullptr); ++c) {
    zRect r = dialogRectToPixels(c->x, c->y, c->width, c->height, m.avgCharWidth, m.height);
    std::unique_ptr<zControl> control;
    Widget positioned = nullptr;
    bool iconSized = false;  // an icon keeps its own size
    switch (c->classNumber) {
      case kCtlButton: {
        MnemonicLabel ml = splitMnemonic(c->text);
        XmString s = XmStringCreateLocalized(const_cast<char*>(ml.text.c_str()));
        // Thin decorations (and, below, no room kept for Motif's default-
        // button shadow): a label in the template's font fits the
        // template's size.
        Widget w = XtVaCreateManagedWidget("button", xmPushButtonWidgetClass, board, XmNlabelString, s,
                                           XmNrecomputeSize, False, XmNhighlightThickness, 1, XmNshadowThickness, 1,
                                           XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
        XmStringFree(s);
        if (ml.mnemonic) {
          XtVaSetValues(w, XmNmnemonic, static_cast<KeySym>(ml.mnemonic), nullptr);
          // Kept with the button's id so the shell key handler below can press that button.
          mnemonics_.push_back(MnemonicKey{ml.mnemonic, c->id});
        }
        XtAddCallback(w, XmNactivateCallback, activateCb, this);
        // The id travels in the widget's user data, so one shared activate callback can tell the
        // buttons apart.
        XtVaSetValues(w, XmNuserData, static_cast<XtPointer>(reinterpret_cast<void*>(static_cast<intptr_t>(c->id))),
                      nullptr);
        // The default button stands out by a thicker border instead.
        if (c->style & 1) {
          // Style bit 1 marks the default button, which the board then presses on Return.
          XtVaSetValues(board, XmNdefaultButton, w, nullptr);
          XtVaSetValues(w, XmNshadowThickness, 2, nullptr);
          hasDefault = true;
        }
        if (c->id == 2) {
          // Id 2 becomes the board's cancel button, pressed on Escape.
          XtVaSetValues(board, XmNcancelButton, w, nullptr);
          hasCancel = true;
        }
        positioned = w;
        control = std::make_unique<zControl>(w, c->id);
        break;
      }
      case kCtlEdit: {
        Widget w = XtVaCreateManagedWidget("edit", xmTextFieldWidgetClass, board, XmNmarginHeight, 0,
                                           XmNmarginWidth, 2, XmNhighlightThickness, 0, XmNshadowThickness, 1,
                                           XmNresizeWidth, False, nullptr);
        positioned = w;
        control = std::make_unique<zEditControl>(w, c->id);
        break;
      }
      case kCtlListBox: {
        // The list keeps its size whatever items it holds.
        Arg la[3];
        XtSetArg(la[0], XmNselectionPolicy, XmBROWSE_SELECT);
        XtSetArg(la[1], XmNscrollBarDisplayPolicy, XmSTATIC);
        XtSetArg(la[2], XmNlistSizePolicy, XmCONSTANT);
        Widget w = XmCreateScrolledList(board, const_cast<char*>("list"), la, 3);
        XtManageChild(w);
        // The scrolled list sits inside a scrolled window: that window is what gets placed, while
        // the list is what the control wraps.
        positioned = XtParent(w);
        control = std::make_unique<zListBox>(w, c->id);
        break;
      }
      default: {
        // Any other class is a static control. It becomes an icon when its style and "#<id>" text
        // name an icon that loads, and a label otherwise.
        const int icon = staticIconResource(c->text, c->style);
        if (icon >= 0) {
          // The icon is positioned here and keeps its own size, so it gets no template font and
          // keepPlace sets only its x and y.
          Widget w = createIconLabel(board, static_cast<unsigned>(icon), r.left, r.top);
          if (w) {
            iconSized = true;
            positioned = w;
            control = std::make_unique<zControl>(w, c->id);
            break;
          }
        }
        // Static text; an icon named by "#<id>" that cannot be shown shows nothing.
        const char* text = c->text && (c->text[0] != '#' || icon < 0) ? c->text : "";
        XmString s = XmStringCreateLocalized(const_cast<char*>(text));
        // A low style nibble of 1 centres the text; any other value aligns it at the start.
        unsigned char align = (c->style & 0xF) == 1 ? XmALIGNMENT_CENTER : XmALIGNMENT_BEGINNING;
        Widget w = XtVaCreateManagedWidget("static", xmLabelWidgetClass, board, XmNlabelString, s, XmNalignment,
                                           align, XmNrecomputeSize, False, nullptr);
        XmStringFree(s);
        positioned = w;
        control = std::make_unique<zControl>(w, c->id);
        break;
      }
    }
    // The font first: a control given a font afterwards computes its
    // size again (a text field its width from its columns).
    if (!iconSized) control->setFont(font_.get());
    control->setPlace(positioned, r, !iconSized);
    // The keyboard starts in the first control that is a tab stop.
    if ((c->style & kStyleTabStop) && !initialFocus) {
      // Only the first tab-stop control is taken; later ones leave initialFocus as it is.
      initialFocus = control->widget();
      XtVaSetValues(board, XmNinitialFocus, initialFocus, nullptr);
    }
    controls_.push_back(std::move(control));
  }
  // Once all are made, as a board with a default button gives every button
  // room for the default shadow, which would leave a label of the
  // template's size a sliver.
  for (const auto& c : controls_)
    if (XmIsPushButton(c->widget())) XtVaSetValues(c->widget(), XmNdefaultButtonShadowThickness, 0, nullptr);
  // Last, when nothing changes their sizes any more: the template's places.
  for (const auto& c : controls_) c->keepPlace();

  // Return and Escape send 1 and 2 as they do in any dialog, also where no
  // default or cancel button of the board takes them (the About box).
  keysToHandle_ = (hasDefault ? 0 : kHandleReturn) | (hasCancel ? 0 : kHandleEscape);
  // The handler goes on the board and on every control, since key presses reach the focused
  // widget. With a default button but no cancel button, for example, only Escape is handled here
  // and Return stays with the board.
  if (keysToHandle_) {
    XtAddEventHandler(board, KeyPressMask, False, keyHandler, this);
    for (const auto& c : controls_) XtAddEventHandler(c->widget(), KeyPressMask, False, keyHandler, this);
  }
  // Alt and a button's underlined letter press that button, before the
  // focused control (an edit line) takes the letter as text.
  if (!mnemonics_.empty())
    zApp::instance().setShellKeys(shell_, [this](XKeyEvent& key) {
      // A negative id means the key names no button.
      const int id = mnemonicCommand(mnemonics_, XLookupKeysym(&key, 0), (key.state & Mod1Mask) != 0);
      zControl* button = id < 0 ? nullptr : control(id);
      // Returning false lets the key go on to the focused control; a disabled button is treated
      // the same as no match.
      if (!button || !XtIsSensitive(button->widget())) return false;
      onCommand(id);
      return true;
    });
}

void zDialogFrame::keyHandler(Widget, XtPointer self, XEvent* e, Boolean*) {
  auto* dialog = static_cast<zDialogFrame*>(self);
  // Keysym index 0 ignores Shift, so Return, keypad Enter and Escape match whatever modifiers are
  // held. Only the keys recorded in keysToHandle_ act.
  const KeySym k = XLookupKeysym(&e->xkey, 0);
  if ((k == XK_Return || k == XK_KP_Enter) && (dialog->keysToHandle_ & kHandleReturn)) dialog->onCommand(1);
  else if (k == XK_Escape && (dialog->keysToHandle_ & kHandleEscape)) dialog->onCommand(2);
}

zDialogFrame::~zDialogFrame() {
  // The shell key hook holds a lambda that captures this frame, so it is cleared first, and only
  // while the application still exists.
  if (shell_ && !mnemonics_.empty() && zApp::exists()) zApp::instance().setShellKeys(shell_, nullptr);
  // The control wrappers go before the widgets they refer to are destroyed.
  controls_.clear();
  if (shell_) {
    Atom wmDelete = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
    // The close callback is removed so it cannot reach this frame while the frame is being torn
    // down.
    XmRemoveWMProtocolCallback(shell_, wmDelete, deleteWindowCb, this);
    destroyChildren();
    XtDestroyWidget(shell_);
    widgetGone_ = true;
  }
}

zControl* zDialogFrame::control(int id) const {
  // A linear search in template order, so the first of several controls sharing an id is returned.
  for (const auto& c : controls_)
    if (c->id() == id) return c.get();
  return nullptr;
}

void zDialogFrame::show(int mode) {
  if (mode == kShowHide) {
    XtUnmanageChild(widget());
    return;
  }
  XtManageChild(widget());
  // Done on each show, since raiseIconLabels skips children that are not realized yet.
  raiseIconLabels(widget());
}

int zDialogFrame::runModal() {
  zApp& app = zApp::instance();
  // Set on every run, so while the dialog is up it blocks input to the rest of the application.
  XtVaSetValues(widget(), XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
  // Cleared first, so an endDialog from an earlier run does not end this one at once.
  ended_ = false;
  show();
  app.enterModal();
  XtAppContext ctx = app.context();
  while (!ended_ && !app.quitRequested()) XtAppProcessEvent(ctx, XtIMAll);
  app.leaveModal();
  show(kShowHide);
  // A loop left by a quit request returns 2, as Cancel would.
  return ended_ ? result_ : 2;
}

void zDialogFrame::endDialog(int result) {
  result_ = result;
  ended_ = true;
}

int zDialogFrame::onCommand(int id) {
  if (id == 1 || id == 2) {
    endDialog(id);
    return 1;
  }
  // Ids other than 1 and 2 do nothing here and return 0.
  return 0;
}

int zDialogFrame::onCloseQuery() {
  endDialog(2);
  return 1;
}

void zDialogFrame::activateCb(Widget w, XtPointer self, XtPointer) {
  XtPointer data = nullptr;
  // Reads back the id that build stored in the button's user data.
  XtVaGetValues(w, XmNuserData, &data, nullptr);
  static_cast<zDialogFrame*>(self)->onCommand(static_cast<int>(reinterpret_cast<intptr_t>(data)));
}

void zDialogFrame::deleteWindowCb(Widget, XtPointer self, XtPointer) {
  // The only handling of the window manager's close, since the shell was told to do nothing
  // itself.
  static_cast<zDialogFrame*>(self)->onCloseQuery();
}
