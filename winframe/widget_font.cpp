/*
 * Gives a Motif widget a one-entry font list built from a zFont's X font under the default tag,
 * skipping null widgets and fonts.
 */
#include "winframe/widget_font.h"

#include <Xm/Xm.h>

#include "winframe/font.h"

void setWidgetFont(Widget w, zFont* font) {
  if (!w || !font || !font->xfont()) return;
  XmFontListEntry entry =
      XmFontListEntryCreate(const_cast<char*>(XmFONTLIST_DEFAULT_TAG), XmFONT_IS_FONT, font->xfont());
  XmFontList list = XmFontListAppendEntry(nullptr, entry);
  XtVaSetValues(w, XmNfontList, list, nullptr);
  XmFontListEntryFree(&entry);
  XmFontListFree(list);
}
