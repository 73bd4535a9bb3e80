#include "help/x11/x_page_canvas.h"

#include <algorithm>

#include "help/x11/x_page_fonts.h"
#include "winframe/app.h"

namespace {

zColor ToZColor(const RgbColor& c) { return zColor(c.red, c.green, c.blue, c.flags); }
RgbColor ToRgb(const zColor& c) { return RgbColor{c.r, c.g, c.b, c.flags}; }

// X coordinates are 16-bit: what lies beyond is off screen anyway.
int Device16(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -32768, 32767)); }

}  // namespace

PageRect ZPageCanvas::ClipBox() {
  if (clip_) return *clip_;
  zRect r = display_.clipBox();
  return PageRect{r.left, r.top, r.right, r.bottom};
}

ZPageCanvas::~ZPageCanvas() {
  while (!pens_.empty()) PopPen();
}

const PageFont* ZPageCanvas::CurrentFont() const {
  // Someone else may have changed the display's font: then it is none of ours.
  if (fonts_.empty() || ZFontOf(fonts_.back()) != display_.font()) return nullptr;
  return fonts_.back();
}

void ZPageCanvas::SetFont(const PageFont* font) {
  display_.setFont(ZFontOf(font));
  if (fonts_.empty()) {
    fonts_.push_back(font);
  } else {
    fonts_.back() = font;
  }
}

TextExtentSize ZPageCanvas::TextExtent(const char* text, int32_t n) {
  // Straight from the loaded font, client-side: layout measures a few pieces
  // of every line, so this must cost no round trip and no metrics record.
  zFont* f = display_.font();
  XFontStruct* xs = f ? f->xfont() : nullptr;
  if (!xs) return TextExtentSize{};
  return TextExtentSize{n > 0 ? f->textWidth(text, n) : 0, xs->ascent + xs->descent};
}

TextMetrics ZPageCanvas::CurrentMetrics() { return ToTextMetrics(display_.textMetrics()); }

void ZPageCanvas::PushFont(const PageFont* font) {
  display_.pushFont(ZFontOf(font));
  fonts_.push_back(font);
}

void ZPageCanvas::PopFont() {
  display_.popFont();
  if (!fonts_.empty()) fonts_.pop_back();
}

RgbColor ZPageCanvas::TextColor() const { return ToRgb(display_.textColour()); }

void ZPageCanvas::SetTextColor(const RgbColor& color) { display_.setTextColour(ToZColor(color)); }

void ZPageCanvas::PushPen(const PenSetting& pen) {
  pens_.push_back(std::make_unique<zPen>(ToZColor(pen.color), pen.style, pen.width));
  display_.pushPen(pens_.back().get());
}

void ZPageCanvas::PopPen() {
  if (pens_.empty()) return;
  display_.popPen();
  pens_.pop_back();
}

void ZPageCanvas::Circle(int32_t cx, int32_t cy, int32_t radius) {
  Drawable w = display_.drawable();
  if (!w || radius < 0) return;
  Display* d = display_.xdisplay();
  GC gc = display_.gc();
  zApp& app = zApp::instance();
  // The display keeps its pen and brush on stacks; peek at their tops.
  zBrush* brush = display_.popBrush();
  if (brush) display_.pushBrush(brush);
  zPen* pen = display_.popPen();
  if (pen) display_.pushPen(pen);
  const zPoint o = display_.origin();
  const int x = Device16(static_cast<int64_t>(cx) - radius - o.x);
  const int y = Device16(static_cast<int64_t>(cy) - radius - o.y);
  const unsigned size = static_cast<unsigned>(2 * radius);
  XSetForeground(d, gc, app.pixelFor(brush ? brush->colour : zColor(0, 0, 0)));
  XFillArc(d, w, gc, x, y, size, size, 0, 360 * 64);
  XSetForeground(d, gc, app.pixelFor(pen ? pen->colour : zColor(0, 0, 0)));
  XSetLineAttributes(d, gc, pen ? static_cast<unsigned>(pen->width) : 0, LineSolid, CapButt, JoinMiter);
  XDrawArc(d, w, gc, x, y, size, size, 0, 360 * 64);
}
