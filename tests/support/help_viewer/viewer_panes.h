#pragma once

// The viewer's panes as another X client finds them in the window tree of
// its main window: the button bar is the window with five buttons of one
// size; the page pane holds two windows side by side, the page area and,
// at its right, the narrow vertical scroll bar. Also window captures as
// 0xRRGGBB and text drawn by the X server, to compare with them.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

struct PaneGeometry {
  Window window = 0;
  int x = 0, y = 0;  // relative to the parent window
  int width = 0, height = 0;
};

struct ViewerPanes {
  PaneGeometry bar;
  std::vector<PaneGeometry> buttons;  // left to right
  PaneGeometry page;
  PaneGeometry scrollBar;
};

/// While it lives, X errors of this process are ignored: windows of the
/// program under test may go away between two requests that look at them,
/// and Xlib's default handler would end the test program.
class IgnoreXErrors {
 public:
  explicit IgnoreXErrors(Display* d) : d_(d) {
    XSync(d_, False);
    old_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~IgnoreXErrors() {
    XSync(d_, False);
    XSetErrorHandler(old_);
  }
  IgnoreXErrors(const IgnoreXErrors&) = delete;
  IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

 private:
  Display* d_;
  XErrorHandler old_;
};

namespace viewer_panes_detail {

inline bool Viewable(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

inline PaneGeometry GeometryOf(Display* d, Window w) {
  PaneGeometry g;
  Window root;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!XGetGeometry(d, w, &root, &x, &y, &width, &height, &border, &depth)) return g;
  g.window = w;
  g.x = x;
  g.y = y;
  g.width = static_cast<int>(width);
  g.height = static_cast<int>(height);
  return g;
}

inline std::vector<PaneGeometry> ViewableChildren(Display* d, Window w) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  std::vector<PaneGeometry> out;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return out;
  for (unsigned i = 0; i < n; ++i)
    if (Viewable(d, kids[i])) out.push_back(GeometryOf(d, kids[i]));
  if (kids) XFree(kids);
  return out;
}

inline void Walk(Display* d, Window w, ViewerPanes& panes) {
  std::vector<PaneGeometry> kids = ViewableChildren(d, w);
  if (kids.size() == 5 &&
      std::all_of(kids.begin(), kids.end(), [&](const PaneGeometry& k) {
        return k.width == kids[0].width && k.height == kids[0].height;
      })) {
    panes.bar = GeometryOf(d, w);
    std::sort(kids.begin(), kids.end(), [](const PaneGeometry& a, const PaneGeometry& b) { return a.x < b.x; });
    panes.buttons = kids;
    return;
  }
  if (kids.size() == 2) {
    PaneGeometry a = kids[0], b = kids[1];
    if (a.x > b.x) std::swap(a, b);
    if (b.width < 40 && b.height > 3 * b.width && a.width > b.width) {
      panes.page = a;
      panes.scrollBar = b;
      return;
    }
  }
  for (const PaneGeometry& k : kids) Walk(d, k.window, panes);
}

}  // namespace viewer_panes_detail

/// The panes under `top` (the viewer's main window) as far as they are
/// mapped; the windows of those not found are 0.
inline ViewerPanes FindViewerPanes(Display* d, Window top) {
  IgnoreXErrors guard(d);
  ViewerPanes panes;
  viewer_panes_detail::Walk(d, top, panes);
  return panes;
}

/// The mapped top-level window named `name`, or 0.
inline Window FindTopLevel(Display* d, const std::string& name) {
  IgnoreXErrors guard(d);
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* title = nullptr;
    if (viewer_panes_detail::Viewable(d, kids[i]) && XFetchName(d, kids[i], &title) && title) {
      if (name == title) found = kids[i];
    }
    if (title) XFree(title);
  }
  if (kids) XFree(kids);
  return found;
}

/// A window's pixels as 0xRRGGBB, row by row (empty when not viewable).
struct WindowPixels {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool empty() const { return pixels.empty(); }
  bool RowsEqual(int y, const WindowPixels& other, int otherY) const {
    return std::equal(pixels.begin() + static_cast<long>(y) * width, pixels.begin() + static_cast<long>(y + 1) * width,
                      other.pixels.begin() + static_cast<long>(otherY) * other.width);
  }
};

inline uint32_t RgbOf(const XImage* img, unsigned long p) {
  return static_cast<uint32_t>(((p & img->red_mask) >> 16) << 16 | ((p & img->green_mask) >> 8) << 8 |
                               (p & img->blue_mask));
}

inline WindowPixels CaptureWindow(Display* d, Window w) {
  WindowPixels out;
  // A window resized or unmapped meanwhile refuses GetImage: a missed look.
  IgnoreXErrors guard(d);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return out;
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                          ZPixmap);
  if (!img) return out;
  out.width = a.width;
  out.height = a.height;
  out.pixels.reserve(static_cast<size_t>(a.width) * a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.pixels.push_back(RgbOf(img, XGetPixel(img, x, y)));
  XDestroyImage(img);
  return out;
}

/// `text` drawn by the X server in the core font `font`, black on white:
/// the ink as a mask (true = black), cropped to the ink's bounding box.
struct InkMask {
  int width = 0;
  int height = 0;
  std::vector<bool> ink;
  bool at(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

inline InkMask RenderInk(Display* d, const char* font, const std::string& text) {
  InkMask m;
  XFontStruct* f = XLoadQueryFont(d, font);
  if (!f) return m;
  const int w = XTextWidth(f, text.c_str(), static_cast<int>(text.size())) + 4;
  const int h = f->ascent + f->descent + 4;
  Window root = DefaultRootWindow(d);
  Pixmap pm = XCreatePixmap(d, root, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
  GC gc = XCreateGC(d, pm, 0, nullptr);
  XSetForeground(d, gc, WhitePixel(d, DefaultScreen(d)));
  XFillRectangle(d, pm, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSetForeground(d, gc, BlackPixel(d, DefaultScreen(d)));
  XSetFont(d, gc, f->fid);
  XDrawString(d, pm, gc, 2, 2 + f->ascent, text.c_str(), static_cast<int>(text.size()));
  XImage* img = XGetImage(d, pm, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  int left = w, top = h, right = -1, bottom = -1;
  std::vector<bool> all(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      // An image of a pixmap has no visual and so no colour masks: raw pixels.
      if (img && XGetPixel(img, x, y) == BlackPixel(d, DefaultScreen(d))) {
        all[static_cast<size_t>(y) * w + x] = true;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (img) XDestroyImage(img);
  XFreeGC(d, gc);
  XFreePixmap(d, pm);
  XFreeFont(d, f);
  if (right < 0) return m;
  m.width = right - left + 1;
  m.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) m.ink.push_back(all[static_cast<size_t>(y) * w + x]);
  return m;
}

/// Whether the black pixels of `hay` somewhere match `needle`'s ink exactly.
inline bool ContainsInk(const WindowPixels& hay, const InkMask& needle) {
  if (needle.width == 0) return false;
  for (int y = 0; y + needle.height <= hay.height; ++y)
    for (int x = 0; x + needle.width <= hay.width; ++x) {
      bool match = true;
      for (int ny = 0; ny < needle.height && match; ++ny)
        for (int nx = 0; nx < needle.width && match; ++nx)
          match = (hay.at(x + nx, y + ny) == 0) == needle.at(nx, ny);
      if (match) return true;
    }
  return false;
}

/// Covers window `w` from `top` down with a window of colour `rgb` that
/// no window manager handles; Uncover takes it away, and the X server then
/// sends `w` exposures for what it hid, as when another window had been
/// in front.
inline Window Cover(Display* d, Window w, int top, uint32_t rgb) {
  Window root = DefaultRootWindow(d), child;
  int x = 0, y = 0;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || top >= a.height) return 0;
  XTranslateCoordinates(d, w, root, 0, top, &x, &y, &child);
  XSetWindowAttributes set;
  set.override_redirect = True;
  set.background_pixel = rgb;  // a TrueColor screen of 24 bits
  Window cover = XCreateWindow(d, root, x, y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height - top), 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &set);
  XMapRaised(d, cover);
  XSync(d, False);
  return cover;
}

inline void Uncover(Display* d, Window cover) {
  if (!cover) return;
  XDestroyWindow(d, cover);
  XSync(d, False);
}
