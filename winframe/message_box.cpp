/*
 * Shows a Motif message dialog, then runs a local event loop until a callback sets a flag on the
 * stack. This makes zMessageBox block until the box is answered or closed.
 */
#include "winframe/message_box.h"

#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include "winframe/app.h"
#include "winframe/frame.h"

namespace {

void answered(Widget, XtPointer done, XtPointer) { *static_cast<bool*>(done) = true; }

}  // namespace

void zMessageBox(zWindow* parent, const char* text, const char* title, int flags) {
  zApp& app = zApp::instance();
  Widget ownerWidget = app.dialogOwner(parent);
  XmString msg = XmStringCreateLocalized(const_cast<char*>(text ? text : ""));
  XmString ttl = XmStringCreateLocalized(const_cast<char*>(title ? title : ""));
  Arg args[4];
  int n = 0;
  XtSetArg(args[n], XmNmessageString, msg); ++n;
  XtSetArg(args[n], XmNdialogTitle, ttl); ++n;
  XtSetArg(args[n], XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL); ++n;
  Widget box = (flags & kMessageBoxInformation)
                   ? XmCreateInformationDialog(ownerWidget, const_cast<char*>("message"), args, n)
                   : XmCreateMessageDialog(ownerWidget, const_cast<char*>("message"), args, n);
  XmStringFree(msg);
  XmStringFree(ttl);
  // Only the OK button stays visible.
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON));
  bool done = false;
  XtAddCallback(box, XmNokCallback, answered, &done);
  // The unmap callback also ends the loop when the box is hidden any other way, such as being
  // closed from the window manager.
  XtAddCallback(box, XmNunmapCallback, answered, &done);
  XtManageChild(box);
  XtAppContext ctx = app.context();
  // enterModal and leaveModal bracket the local loop, which also stops when the application is
  // asked to quit.
  app.enterModal();
  while (!done && !app.quitRequested()) XtAppProcessEvent(ctx, XtIMAll);
  app.leaveModal();
  XtRemoveCallback(box, XmNunmapCallback, answered, &done);
  // Destroys the dialog's shell, the box's parent, which takes the box with it.
  XtDestroyWidget(XtParent(box));
}
