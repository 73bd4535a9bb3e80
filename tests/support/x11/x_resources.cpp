/*
 * Counts the X server resources held by the client that owns a given id, through the X-Resource
 * extension. The client is found by its id base and mask, and its resource types are keyed by atom
 * name.
 */
#include "tests/support/x11/x_resources.h"

#include <X11/extensions/XRes.h>

std::map<std::string, long> ClientResourceCounts(Display* dpy, XID window) {
  std::map<std::string, long> counts;
  int event = 0, error = 0;
  if (!XResQueryExtension(dpy, &event, &error)) return counts;
  int n = 0;
  XResClient* clients = nullptr;
  if (!XResQueryClients(dpy, &n, &clients)) return counts;
  XID base = 0;
  for (int i = 0; i < n; ++i)
    if ((window & ~clients[i].resource_mask) == clients[i].resource_base) base = clients[i].resource_base;
  XFree(clients);
  if (!base) return counts;
  int types = 0;
  XResType* t = nullptr;
  if (!XResQueryClientResources(dpy, base, &types, &t)) return counts;
  for (int i = 0; i < types; ++i) {
    char* name = XGetAtomName(dpy, t[i].resource_type);
    // Types are keyed by their atom names, such as "PIXMAP" or "GC".
    if (name) counts[name] = t[i].count;
    XFree(name);
  }
  XFree(t);
  return counts;
}
