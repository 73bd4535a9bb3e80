/*
 * Shows a Motif file selection dialog as an application-modal box and runs the Xt event loop until
 * one of its callbacks marks the shared Answer done or the application asks to quit. okCb,
 * cancelCb and zFileSelection all share that Answer, which lives on zFileSelection's stack. The
 * unmap callback is removed before the dialog is destroyed, so tearing it down cannot call
 * cancelCb on an Answer that is about to go out of scope.
 */
#include "winframe/file_selection.h"

#include <Xm/FileSB.h>
#include <Xm/Xm.h>

#include "winframe/app.h"
#include "winframe/frame.h"

namespace {

// done ends the wait loop; ok is set only when OK produced a non-empty path.
struct Answer {
  bool done = false;
  bool ok = false;
  zString path;
};

// A null callback struct or value yields an empty path, so done becomes true with ok false and the
// dialog ends as if cancelled.
void okCb(Widget, XtPointer data, XtPointer call) {
  auto* a = static_cast<Answer*>(data);
  auto* cbs = static_cast<XmFileSelectionBoxCallbackStruct*>(call);
  char* text = nullptr;
  if (cbs && cbs->value) text = static_cast<char*>(XmStringUnparse(cbs->value, nullptr, XmCHARSET_TEXT,
                                                                   XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
  a->path = text ? text : "";
  XtFree(text);
  a->ok = !a->path.empty();
  a->done = true;
}

// Serves both Cancel and unmap (such as a window-manager close), so any way out other than OK
// returns false.
void cancelCb(Widget, XtPointer data, XtPointer) { static_cast<Answer*>(data)->done = true; }

}  // namespace

bool zFileSelection(zWindow* parent, const char* title, const char* defaultName, const char* filterLabel,
                    const char* pattern, zString* chosen) {
  zApp& app = zApp::instance();
  Widget ownerWidget = app.dialogOwner(parent);
  // Null arguments become empty strings; a null pattern becomes "*", which lists every file.
  XmString ttl = XmStringCreateLocalized(const_cast<char*>(title ? title : ""));
  XmString pat = XmStringCreateLocalized(const_cast<char*>(pattern ? pattern : "*"));
  XmString lbl = XmStringCreateLocalized(const_cast<char*>(filterLabel ? filterLabel : ""));
  Arg args[5];
  int n = 0;
  XtSetArg(args[n], XmNdialogTitle, ttl); ++n;
  XtSetArg(args[n], XmNpattern, pat); ++n;
  XtSetArg(args[n], XmNfilterLabelString, lbl); ++n;
  XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); ++n;
  Widget box = XmCreateFileSelectionDialog(ownerWidget, const_cast<char*>("fileSelection"), args, n);
  XmStringFree(ttl);
  XmStringFree(pat);
  XmStringFree(lbl);
  XtUnmanageChild(XmFileSelectionBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  // The text field is prefilled only for a non-empty default name.
  if (defaultName && *defaultName) {
    Widget text = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT);
    XtVaSetValues(text, XmNvalue, defaultName, nullptr);
  }
  Answer answer;
  XtAddCallback(box, XmNokCallback, okCb, &answer);
  XtAddCallback(box, XmNcancelCallback, cancelCb, &answer);
  XtAddCallback(box, XmNunmapCallback, cancelCb, &answer);
  XtManageChild(box);
  app.enterModal();
  XtAppContext ctx = app.context();
  while (!answer.done && !app.quitRequested()) XtAppProcessEvent(ctx, XtIMAll);
  app.leaveModal();
  XtRemoveCallback(box, XmNunmapCallback, cancelCb, &answer);
  // XmCreateFileSelectionDialog puts the box inside a dialog shell; destroying that shell removes
  // both.
  XtDestroyWidget(XtParent(box));
  // chosen is left untouched on cancel and may be null.
  if (answer.ok && chosen) *chosen = answer.path;
  return answer.ok;
}
