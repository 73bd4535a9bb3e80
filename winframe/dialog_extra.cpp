/*
 * Supports icon controls in resource dialogs. staticIconResource decides from a static control's
 * style and "#<id>" text whether the control names an icon, and createIconLabel shows that icon as
 * a pixmap label. raiseIconLabels lifts those labels above their siblings, finding them by the
 * widget name given at creation.
 */
#include "winframe/dialog_extra.h"

#include <Xm/Label.h>
#include <Xm/Xm.h>

#include <climits>
#include <cstring>

#include "common/numbers.h"
#include "winframe/bitmap.h"

int staticIconResource(const char* text, uint32_t style) {
  if ((style & 0xF) != kStaticIconStyle || !text || text[0] != '#' || text[1] == '\0') return -1;
  // The id must follow "#" directly and lie between 0 and INT_MAX; for example, "#105" gives 105.
  // A value that does not parse gives -1.
  auto id = parseBoundedLong(std::string_view(text + 1), 0, INT_MAX, NumberSign::kNone);
  return id ? static_cast<int>(*id) : -1;
}

namespace {

void freePixmap(Widget w, XtPointer pixmap, XtPointer) {
  XFreePixmap(XtDisplay(w), static_cast<Pixmap>(reinterpret_cast<uintptr_t>(pixmap)));
}

}  // namespace

constexpr char kIconLabelName[] = "icon";

Widget createIconLabel(Widget parent, unsigned id, int x, int y) {
  zIcon icon(id);
  if (!icon.valid()) return nullptr;
  const zPoint size = icon.size();
  Widget label = XtVaCreateManagedWidget(
      kIconLabelName, xmLabelWidgetClass, parent, XmNlabelType, XmPIXMAP, XmNrecomputeSize, False, XmNmarginWidth, 0,
      XmNmarginHeight, 0, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), XmNwidth,
      static_cast<Dimension>(size.x), XmNheight, static_cast<Dimension>(size.y), nullptr);
  // A label pixmap has no mask: the icon goes onto the label's background.
  Display* d = XtDisplay(label);
  Pixel background = 0;
  int depth = 0;
  XtVaGetValues(label, XmNbackground, &background, XmNdepth, &depth, nullptr);
  // The pixmap takes the label's depth so that it can serve as the label's pixmap; it is filled
  // with the background and then gets the icon copied through its mask.
  Pixmap shown = XCreatePixmap(d, RootWindowOfScreen(XtScreen(label)), static_cast<unsigned>(size.x),
                               static_cast<unsigned>(size.y), static_cast<unsigned>(depth));
  GC gc = XCreateGC(d, shown, 0, nullptr);
  XSetForeground(d, gc, background);
  XFillRectangle(d, shown, gc, 0, 0, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y));
  XSetClipMask(d, gc, icon.mask());
  XCopyArea(d, icon.pixmap(), shown, gc, 0, 0, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y), 0, 0);
  XFreeGC(d, gc);
  XtVaSetValues(label, XmNlabelPixmap, shown, nullptr);
  // The pixmap id rides in the callback data and is freed when the label is destroyed.
  XtAddCallback(label, XmNdestroyCallback, freePixmap, reinterpret_cast<XtPointer>(static_cast<uintptr_t>(shown)));
  return label;
}

void raiseIconLabels(Widget board) {
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(board, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  // Children that are not realized have no window to raise and are skipped.
  for (Cardinal i = 0; i < count; ++i)
    if (XtIsRealized(children[i]) && std::strcmp(XtName(children[i]), kIconLabelName) == 0)
      XRaiseWindow(XtDisplay(children[i]), XtWindow(children[i]));
}
