/*
 * Draws into a window's client area or a memory bitmap through one X GC, created lazily and shared
 * by every operation. Each draw call resolves the drawable and sets the GC state it needs
 * (colours, font, line attributes, function) from the font, pen and brush stacks and the text
 * colours. It maps logical coordinates to device ones by subtracting the origin, clamped to X's
 * 16-bit range. Nothing is drawn when there is no drawable. Lock and unlock nest, and the last
 * unlock flushes the output.
 */
#include "winframe/display.h"

#include <X11/Intrinsic.h>

#include <algorithm>

#include "winframe/app.h"
#include "winframe/bitmap.h"
#include "winframe/window.h"

zPen* zPen::stock(int id) {
  // Every id gives this same black pen.
  static zPen black(zColor(0, 0, 0));
  (void)id;
  return &black;
}

zDisplay::zDisplay(zWindow* window) : window_(window) {}
zDisplay::zDisplay() = default;

zDisplay::~zDisplay() {
  // The GC is freed only while the display connection is still open.
  if (gc_ && zApp::exists() && zApp::instance().displayOpen()) XFreeGC(zApp::instance().display(), gc_);
}

void zDisplay::lock() {
  ++locks_;
  gc();
}

void zDisplay::unlock() {
  if (locks_ > 0) --locks_;
  // Only the outermost unlock flushes, and extra unlocks never take the count below zero.
  if (locks_ == 0 && zApp::instance().displayOpen()) XFlush(zApp::instance().display());
}

Display* zDisplay::xdisplay() const { return zApp::instance().display(); }
Drawable zDisplay::drawable() const {
  // A window display draws into its client X window; a memory display draws into the selected
  // bitmap's pixmap, or nowhere.
  if (window_) return window_->clientXWindow();
  return bitmap_ ? bitmap_->pixmap() : 0;
}

GC zDisplay::gc() {
  if (!gc_) {
    Display* d = xdisplay();
    // Made on the root window, so it suits drawables of the root's depth.
    gc_ = XCreateGC(d, RootWindow(d, DefaultScreen(d)), 0, nullptr);
  }
  return gc_;
}

zFont* zDisplay::setFont(zFont* f) {
  // With an empty stack the font is pushed and null is returned, since nothing was replaced.
  if (fonts_.empty()) {
    fonts_.push_back(f);
    return nullptr;
  }
  zFont* old = fonts_.back();
  fonts_.back() = f;
  return old;
}

void zDisplay::pushFont(zFont* f) { fonts_.push_back(f); }

zFont* zDisplay::popFont() {
  if (fonts_.empty()) return nullptr;
  zFont* f = fonts_.back();
  fonts_.pop_back();
  return f;
}

zTextMetrics zDisplay::textMetrics() const { return font() ? font()->metrics() : zTextMetrics{}; }

zPen* zDisplay::popPen() {
  if (pens_.empty()) return nullptr;
  zPen* p = pens_.back();
  pens_.pop_back();
  return p;
}

zBrush* zDisplay::popBrush() {
  if (brushes_.empty()) return nullptr;
  zBrush* b = brushes_.back();
  brushes_.pop_back();
  return b;
}

short zDisplay::toDevice16(int v, int origin) const {
  // Page coordinates may exceed X's 16-bit range; clamp what is off screen.
  return static_cast<short>(std::clamp(v - origin, -32768, 32767));
}

void zDisplay::prepareText() {
  zApp& app = zApp::instance();
  Display* d = xdisplay();
  XSetForeground(d, gc(), app.pixelFor(text_));
  XSetBackground(d, gc(), app.pixelFor(back_));
  if (font()) XSetFont(d, gc(), font()->xfont()->fid);
}

void zDisplay::textOut(int x, int y, const char* s, int n) {
  Drawable w = drawable();
  if (!w || n <= 0) return;
  prepareText();
  Display* d = xdisplay();
  // X places text by its baseline, so the top y is moved down by the font's ascent.
  int ascent = font() ? font()->xfont()->ascent : 0;
  short dx = toDevice16(x, origin_.x);
  short dy = toDevice16(y + ascent, origin_.y);
  // Opaque mode also fills the character cells with the background colour.
  if (mode_ == kOpaque)
    XDrawImageString(d, w, gc(), dx, dy, s, n);
  else
    XDrawString(d, w, gc(), dx, dy, s, n);
  if (font() && (font()->flags() & kFontUnderline)) {
    int width = font()->textWidth(s, n);
    // The underline runs one pixel below the baseline, across the text's width.
    XDrawLine(d, w, gc(), dx, dy + 1, dx + width - 1, dy + 1);
  }
}

void zDisplay::lineTo(int x, int y) {
  Drawable w = drawable();
  if (w) {
    Display* d = xdisplay();
    // With no pen pushed, the black stock pen is used.
    zPen* pen = pens_.empty() ? zPen::stock(7) : pens_.back();
    XSetForeground(d, gc(), zApp::instance().pixelFor(pen->colour));
    XSetLineAttributes(d, gc(), static_cast<unsigned>(pen->width), LineSolid, CapButt, JoinMiter);
    XDrawLine(d, w, gc(), toDevice16(pos_.x, origin_.x), toDevice16(pos_.y, origin_.y),
              toDevice16(x, origin_.x), toDevice16(y, origin_.y));
  }
  // The current position moves even when there is no drawable.
  pos_ = zPoint{x, y};
}

void zDisplay::fillRect(const zRect& r, const zColor& c) {
  Drawable w = drawable();
  if (!w || r.width() <= 0 || r.height() <= 0) return;
  Display* d = xdisplay();
  XSetForeground(d, gc(), zApp::instance().pixelFor(c));
  XFillRectangle(d, w, gc(), toDevice16(r.left, origin_.x), toDevice16(r.top, origin_.y),
                 static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
}

void zDisplay::circle(const zPoint& centre, int radius) {
  Drawable w = drawable();
  if (!w || radius <= 0) return;
  Display* d = xdisplay();
  short x = toDevice16(centre.x - radius, origin_.x);
  short y = toDevice16(centre.y - radius, origin_.y);
  unsigned size = static_cast<unsigned>(2 * radius);
  zBrush* brush = brushes_.empty() ? nullptr : brushes_.back();
  // The fill comes first so the pen's outline stays on top; with no brush the fill is white.
  XSetForeground(d, gc(), zApp::instance().pixelFor(brush ? brush->colour : zColor(255, 255, 255)));
  // 360 * 64 is a full circle, in X's units of 1/64 degree.
  XFillArc(d, w, gc(), x, y, size, size, 0, 360 * 64);
  zPen* pen = pens_.empty() ? zPen::stock(7) : pens_.back();
  XSetForeground(d, gc(), zApp::instance().pixelFor(pen->colour));
  XSetLineAttributes(d, gc(), static_cast<unsigned>(pen->width), LineSolid, CapButt, JoinMiter);
  XDrawArc(d, w, gc(), x, y, size, size, 0, 360 * 64);
}

void zDisplay::drawBitmap(const zBitmap& bitmap, const zPoint& at) {
  if (bitmap.valid()) copyArea(bitmap.pixmap(), bitmap.size(), at);
}

void zDisplay::copyFrom(zDisplay& source, const zPoint& size, const zPoint& at) {
  copyArea(source.drawable(), size, at);
}

void zDisplay::copyArea(Drawable from, const zPoint& size, const zPoint& at) {
  Drawable to = drawable();
  if (!to || !from || size.x <= 0 || size.y <= 0) return;
  Display* d = xdisplay();
  // The shared GC may hold another function, so it is set to copy here.
  XSetFunction(d, gc(), GXcopy);
  XCopyArea(d, from, to, gc(), 0, 0, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y),
            toDevice16(at.x, origin_.x), toDevice16(at.y, origin_.y));
}

zRect zDisplay::clipBox() const {
  zRect r = paint_;
  // Outside a paint, the drawable's size is queried from the X server; a failed query leaves an
  // empty rectangle.
  if (r.width() <= 0 || r.height() <= 0) {
    r = zRect{};
    Drawable w = drawable();
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (w && XGetGeometry(xdisplay(), w, &root, &x, &y, &width, &height, &border, &depth))
      r = zRect{0, 0, static_cast<int>(width), static_cast<int>(height)};
  }
  // Adds the origin back; a rectangle (0, 0, 100, 50) with origin (10, 20) becomes (10, 20, 110,
  // 70).
  return zRect{r.left + origin_.x, r.top + origin_.y, r.right + origin_.x, r.bottom + origin_.y};
}
