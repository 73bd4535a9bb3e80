/*
 * Test-side X11 helpers that find and watch another process's windows, read their properties and
 * geometry, capture them as 0xRRGGBB images and search those images for colours or sub-images.
 * Window lookups walk the tree down from the root and are retried every 50 ms until a timeout. The
 * constructor installs the tolerant error handler before opening the display. captureDrawable
 * swaps in its own handler for one capture and then restores the previous one. rgbImageFrom takes
 * each XImage it is given and destroys it, so callers pass a fresh image and never touch it again.
 */
#include "tests/support/x11/x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {
// The windows looked at belong to another process and may go at any
// moment; a request about one that has gone fails, and the look with it,
// but the test goes on (Xlib's default handler would end the process).
int toleratePeerErrors(Display* dpy, XErrorEvent* e) {
  // Only errors about windows, drawables or mismatched arguments are silent; any other error is
  // printed. Returning 0 in both cases keeps the process running, since Xlib ignores the handler's
  // return value.
  if (e->error_code != BadWindow && e->error_code != BadDrawable && e->error_code != BadMatch) {
    char text[128] = "";
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X11Client: X error %s (request %d)\n", text, e->request_code);
  }
  return 0;
}
}  // namespace

// XSetErrorHandler is process-wide, so this covers every display connection, not only one
// client's.
void toleratePeerWindowErrors() { XSetErrorHandler(toleratePeerErrors); }

X11Client::X11Client() {
  // The handler goes in before the connection opens, so it covers even the first request.
  toleratePeerWindowErrors();
  dpy_ = XOpenDisplay(nullptr);
}

X11Client::~X11Client() {
  if (dpy_) XCloseDisplay(dpy_);
}

// A depth-first search: a window matches only when its name is equal and it is viewable. Otherwise
// its children are searched in the order XQueryTree returns them, and the first match wins.
Window X11Client::findByName(Window w, const std::string& name) {
  char* wmName = nullptr;
  // XFetchName can succeed and still leave the name null, hence both checks.
  if (XFetchName(dpy_, w, &wmName) && wmName) {
    bool match = name == wmName;
    XFree(wmName);
    if (match) {
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable) return w;
    }
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  // A window that has gone makes XQueryTree fail, and its whole subtree counts as no match.
  if (!XQueryTree(dpy_, w, &root, &parent, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = findByName(kids[i], name);
  if (kids) XFree(kids);
  return found;
}

Window X11Client::waitForWindow(const std::string& name, int timeoutMs) {
  // The loop counts 50 ms sleeps, not wall time, so the lookups' own time adds to the wait.
  // timeoutMs 0 tries once, and 1000 tries 21 times.
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    Window w = findByName(DefaultRootWindow(dpy_), name);
    if (w) return w;
    usleep(50 * 1000);
  }
  return 0;
}

// The same polling as waitForWindow, but it succeeds on the first pass that finds no viewable
// match.
bool X11Client::waitForNoWindow(const std::string& name, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    if (!findByName(DefaultRootWindow(dpy_), name)) return true;
    usleep(50 * 1000);
  }
  return false;
}

namespace {
// The property's items (at most `longs` 32-bit units of it) and their format;
// the caller frees `data` with XFree when it is not null.
struct PropertyItems {
  unsigned char* data = nullptr;
  int format = 0;
  unsigned long n = 0;
};
// The property is read from offset 0 and not deleted. Any type is accepted. Data past `longs`
// 32-bit units is cut off, because `after` is ignored. On failure `data` is null.
PropertyItems fetchProperty(Display* dpy, Window w, const char* property, long longs) {
  PropertyItems p;
  Atom type;
  unsigned long after;
  Atom a = XInternAtom(dpy, property, False);
  if (XGetWindowProperty(dpy, w, a, 0, longs, False, AnyPropertyType, &type, &p.format, &p.n, &after, &p.data) !=
      Success)
    p.data = nullptr;
  return p;
}
}  // namespace

// Splits an 8-bit property at NUL bytes. 4096 longs allow up to 16384 bytes; any other format
// yields an empty list.
std::vector<std::string> X11Client::stringListProperty(Window w, const char* property) {
  std::vector<std::string> out;
  PropertyItems items = fetchProperty(dpy_, w, property, 4096);
  if (!items.data) return out;
  if (items.format == 8) {
    const char* p = reinterpret_cast<const char*>(items.data);
    size_t start = 0;
    for (size_t i = 0; i <= items.n; ++i)
      if (i == items.n || p[i] == '\0') {
        // A trace of "a\0b\0" (n 4): i 1 gives "a", i 3 gives "b", and at i 4 (== n, start 4)
        // nothing is added, so a trailing NUL makes no empty item. "a\0\0b" gives "a", "", "b",
        // and "ab" without a NUL gives "ab".
        if (i > start || i < items.n) out.emplace_back(p + start, i - start);
        start = i + 1;
      }
  }
  XFree(items.data);
  return out;
}

std::vector<long> X11Client::cardinalProperty(Window w, const char* property) {
  std::vector<long> out;
  PropertyItems items = fetchProperty(dpy_, w, property, 64);
  if (!items.data) return out;
  // Xlib hands format-32 items over as C longs whatever the platform's long size, so they are read
  // as long. At most 64 items are taken.
  if (items.format == 32) {
    const long* v = reinterpret_cast<const long*>(items.data);
    out.assign(v, v + items.n);
  }
  XFree(items.data);
  return out;
}

// All zeros when the window is gone. The border width is not included.
WinGeometry X11Client::geometry(Window w) {
  WinGeometry g;
  Window root, child;
  int x, y;
  unsigned width, height, border, depth;
  if (!XGetGeometry(dpy_, w, &root, &x, &y, &width, &height, &border, &depth)) return g;
  // XGetGeometry's x and y are relative to the parent, which may be a window manager's frame.
  // Translating (0, 0) to the root gives the screen position.
  XTranslateCoordinates(dpy_, w, root, 0, 0, &g.x, &g.y, &child);
  g.width = static_cast<int>(width);
  g.height = static_cast<int>(height);
  return g;
}

RgbImage rgbImageFrom(Display* dpy, XImage* img) {
  RgbImage out;
  if (!img) return out;
  // Images of pixmaps come back with zero masks, so the screen's default visual supplies them.
  if (img->red_mask == 0) {
    Visual* v = DefaultVisual(dpy, DefaultScreen(dpy));
    img->red_mask = v->red_mask;
    img->green_mask = v->green_mask;
    img->blue_mask = v->blue_mask;
  }
  out.width = img->width;
  out.height = img->height;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      // Each component is shifted down by its mask's trailing zero bits. For example, mask
      // 0xFF0000 has 16, so pixel 0x12AB34 gives red 0x12.
      uint32_t r = static_cast<uint32_t>((p & img->red_mask) >> __builtin_ctzl(img->red_mask));
      uint32_t g = static_cast<uint32_t>((p & img->green_mask) >> __builtin_ctzl(img->green_mask));
      uint32_t b = static_cast<uint32_t>((p & img->blue_mask) >> __builtin_ctzl(img->blue_mask));
      out.pixels[static_cast<size_t>(y) * out.width + x] = (r << 16) | (g << 8) | b;
    }
  // The image is destroyed here, whether it came from a window or a pixmap.
  XDestroyImage(img);
  return out;
}

namespace {
// Set by noteCaptureError while captureDrawable's handler is installed, and cleared before each
// capture.
bool gCaptureFailed = false;
int noteCaptureError(Display*, XErrorEvent*) {
  gCaptureFailed = true;
  return 0;
}
}  // namespace

RgbImage captureDrawable(Display* dpy, Drawable w) {
  // Flushing first lets errors from earlier requests reach the handler that was in place for them,
  // not noteCaptureError.
  XSync(dpy, False);
  Window root;
  int x, y;
  unsigned width, height, border, depth;
  gCaptureFailed = false;
  XErrorHandler previous = XSetErrorHandler(noteCaptureError);
  XImage* img = nullptr;
  if (XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth))
    img = XGetImage(dpy, w, 0, 0, width, height, AllPlanes, ZPixmap);
  // The second sync makes errors from GetGeometry and GetImage arrive before the previous handler
  // is restored.
  XSync(dpy, False);
  XSetErrorHandler(previous);
  // Any error during the capture gives an empty image, even when XGetImage returned one.
  if (gCaptureFailed) {
    if (img) XDestroyImage(img);
    return RgbImage{};
  }
  return rgbImageFrom(dpy, img);
}

int countColour(const RgbImage& img, uint32_t rgb) {
  int n = 0;
  for (uint32_t p : img.pixels)
    if (p == rgb) ++n;
  return n;
}

// The box is inclusive. For example, matches at (3, 2) and (5, 7) give left 3, top 2, right 5,
// bottom 7. With no match, found stays false and the edges stay 0.
ColourBox X11Client::findColour(const RgbImage& img, uint32_t rgb) {
  ColourBox box;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) == rgb) {
        if (!box.found) {
          box = ColourBox{true, x, y, x, y};
        } else {
          if (x < box.left) box.left = x;
          if (x > box.right) box.right = x;
          if (y < box.top) box.top = y;
          if (y > box.bottom) box.bottom = y;
        }
      }
  return box;
}

void sendDeleteWindow(Display* dpy, Window w) {
  // Zero-initialised, so the unused data words are 0. data.l[1] carries the timestamp.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With no event mask, the event goes to the client that created w, as a window manager's close
  // does. The sync pushes it to the server before returning.
  XSendEvent(dpy, w, False, NoEventMask, &e);
  XSync(dpy, False);
}

void X11Client::sendDeleteWindow(Window w) { ::sendDeleteWindow(dpy_, w); }

unsigned long X11Client::pixelOf(uint32_t rgb) {
  XColor c{};
  // Multiplying by 257 widens 8 bits to 16: 0xFF becomes 0xFFFF, and 0x80 becomes 0x8080.
  c.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
  c.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
  c.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
  XAllocColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), &c);
  return c.pixel;
}

RgbImage X11Client::renderText(const char* fontName, const std::string& text, int* cellHeight) {
  // The image's height is the font's ascent plus descent, so it doubles as the cell height.
  RgbImage img = renderTextIn(fontName, text, 0x000000, 0xFFFFFF);
  if (cellHeight) *cellHeight = img.height;
  return img;
}

RgbImage X11Client::renderTextIn(const char* fontName, const std::string& text, uint32_t fg, uint32_t bg) {
  XFontStruct* font = XLoadQueryFont(dpy_, fontName);
  // A font name that does not load gives an empty image.
  if (!font) return RgbImage{};
  int h = font->ascent + font->descent;
  int w = XTextWidth(font, text.data(), static_cast<int>(text.size()));
  int scr = DefaultScreen(dpy_);
  Pixmap pm = XCreatePixmap(dpy_, RootWindow(dpy_, scr), static_cast<unsigned>(w), static_cast<unsigned>(h),
                            static_cast<unsigned>(DefaultDepth(dpy_, scr)));
  GC gc = XCreateGC(dpy_, pm, 0, nullptr);
  XSetFont(dpy_, gc, font->fid);
  XSetForeground(dpy_, gc, pixelOf(fg));
  XSetBackground(dpy_, gc, pixelOf(bg));
  // XDrawImageString also fills the text's background rectangle with bg. The baseline at y =
  // ascent puts the cell's top at row 0.
  XDrawImageString(dpy_, pm, gc, 0, font->ascent, text.data(), static_cast<int>(text.size()));
  // rgbImageFrom consumes and destroys the XImage.
  RgbImage out = rgbImageFrom(dpy_, XGetImage(dpy_, pm, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                                      AllPlanes, ZPixmap));
  XFreeGC(dpy_, gc);
  XFreePixmap(dpy_, pm);
  XFreeFont(dpy_, font);
  return out;
}

bool X11Client::matchesAt(const RgbImage& hay, const RgbImage& needle, int x, int y) {
  // Any placement that does not fit wholly inside hay is a mismatch, so the row reads below stay
  // in bounds.
  if (x < 0 || y < 0 || x + needle.width > hay.width || y + needle.height > hay.height) return false;
  for (int dy = 0; dy < needle.height; ++dy)
    if (std::memcmp(&hay.pixels[static_cast<size_t>(y + dy) * hay.width + x],
                    &needle.pixels[static_cast<size_t>(dy) * needle.width],
                    sizeof(uint32_t) * static_cast<size_t>(needle.width)) != 0)
      return false;
  return true;
}

bool X11Client::findImage(const RgbImage& hay, const RgbImage& needle, int* x, int* y) {
  // A zero-width needle never matches. The search runs rows top to bottom, each left to right, and
  // stops at the first exact match.
  if (needle.width == 0) return false;
  for (int yy = 0; yy + needle.height <= hay.height; ++yy)
    for (int xx = 0; xx + needle.width <= hay.width; ++xx)
      if (matchesAt(hay, needle, xx, yy)) {
        *x = xx;
        *y = yy;
        return true;
      }
  return false;
}

Window X11Client::focus() {
  Window f = 0;
  int revert;
  XGetInputFocus(dpy_, &f, &revert);
  // PointerRoot is reported as 0, the same as None.
  return f == PointerRoot ? 0 : f;
}

// Climbs from the focus window to its parents until it reaches w or the root. A gone window ends
// the climb as false.
bool X11Client::focusWithin(Window w) {
  for (Window f = focus(); f != 0;) {
    if (f == w) return true;
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, f, &root, &parent, &kids, &n)) return false;
    if (kids) XFree(kids);
    // This is checked after the comparison with w, so focusWithin(root) is true whenever the focus
    // is the root itself.
    if (f == root) return false;
    f = parent;
  }
  return false;
}

Window X11Client::waitForTransient(Window owner, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    // Only the root's direct children are examined. A dialog counts once it is viewable and its
    // WM_TRANSIENT_FOR names the owner.
    if (XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n && !found; ++i) {
        Window forWhom = 0;
        XWindowAttributes a;
        if (XGetTransientForHint(dpy_, kids[i], &forWhom) && forWhom == owner &&
            XGetWindowAttributes(dpy_, kids[i], &a) && a.map_state == IsViewable)
          found = kids[i];
      }
      if (kids) XFree(kids);
    }
    if (found) return found;
    usleep(50 * 1000);
  }
  return 0;
}
