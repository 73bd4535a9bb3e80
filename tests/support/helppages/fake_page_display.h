/*
 * Stands in for the page canvas in layout and paint tests. Text widths come from FakeFont's
 * per-character widths, fonts are held as a current pointer plus a push/pop stack, and each
 * drawing call appends one line to `log`. FakePageImages takes image sizes from a map and logs its
 * draws through the same display, so its Draw needs the canvas to be a FakePageDisplay. Tests read
 * `log`, `setFontCalls` and `measureCalls` after a layout or paint.
 */
#pragma once

// A display without X for layout and painting: widths come from the fake
// fonts, and every drawing call is written to a log.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "help/layout_display.h"
#include "tests/support/helppages/fake_page_fonts.h"

class FakePageDisplay : public PageCanvas {
 public:
  const PageFont* CurrentFont() const override { return font_; }
  void SetFont(const PageFont* font) override {
    ++setFontCalls;
    font_ = font;
  }
  // Width is the sum of CharWidth over the n characters: at 12 points "hi" is 7 + 2 = 9 px, and
  // the height is ascent plus descent, 15. The call is counted even when no font is set, which
  // yields an empty extent.
  TextExtentSize TextExtent(const char* text, int32_t n) override {
    ++measureCalls;
    const FakeFont* f = static_cast<const FakeFont*>(font_);
    if (!f) return TextExtentSize{};
    TextExtentSize e;
    for (int32_t i = 0; i < n; ++i) e.width += f->CharWidth(text[i]);
    e.height = f->metrics().ascent + f->metrics().descent;
    return e;
  }
  TextMetrics CurrentMetrics() override {
    const FakeFont* f = static_cast<const FakeFont*>(font_);
    return f ? f->metrics() : TextMetrics{};
  }

  PageRect ClipBox() override { return clip; }
  // The font must be a non-null FakeFont, because its request is written to the log.
  void PushFont(const PageFont* font) override {
    fontStack_.push_back(font_);
    font_ = font;
    const FakeFont* f = static_cast<const FakeFont*>(font);
    Log("pushfont " + f->request().face + " " + std::to_string(f->request().decipoints) + " " +
        std::to_string(f->request().weight) + " " + std::to_string(f->request().flags));
  }
  // Restores the font saved by the matching PushFont, so pushes and pops must pair.
  void PopFont() override {
    font_ = fontStack_.back();
    fontStack_.pop_back();
    Log("popfont");
  }
  RgbColor TextColor() const override { return color_; }
  void SetTextColor(const RgbColor& c) override {
    color_ = c;
    Log("color " + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue));
  }
  void PushPen(const PenSetting& pen) override {
    Log("pushpen " + std::to_string(pen.style) + " " + std::to_string(pen.width));
  }
  void PopPen() override { Log("poppen"); }
  void MoveTo(int32_t x, int32_t y) override { Log("moveto " + Point(x, y)); }
  void LineTo(int32_t x, int32_t y) override { Log("lineto " + Point(x, y)); }
  void Circle(int32_t cx, int32_t cy, int32_t r) override { Log("circle " + Point(cx, cy) + " r" + std::to_string(r)); }
  void TextOut(int32_t x, int32_t y, const char* text, int32_t n) override {
    Log("text " + Point(x, y) + " \"" + std::string(text, static_cast<std::size_t>(n)) + "\"");
  }

  void Log(const std::string& s) { log.push_back(s); }
  static std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

  // Large enough that nothing is clipped unless a test narrows it.
  PageRect clip{0, 0, 10000, 10000};
  std::vector<std::string> log;
  int setFontCalls = 0;
  int measureCalls = 0;

 private:
  const PageFont* font_ = nullptr;
  std::vector<const PageFont*> fontStack_;
  RgbColor color_ = kBlack;
};

// Images by id with fixed sizes; unknown ids are the blank 20 x 20 image.
class FakePageImages : public PageImages {
 public:
  // An id absent from `sizes` gets 20 x 20.
  ImageSize SizeOf(TextMeasurer&, int32_t id) override {
    auto it = sizes.find(id);
    return it == sizes.end() ? ImageSize{20, 20} : it->second;
  }
  void Draw(PageCanvas& canvas, int32_t id, int32_t x, int32_t y) override {
    static_cast<FakePageDisplay&>(canvas).Log("image " + std::to_string(id) + " at " + FakePageDisplay::Point(x, y));
  }
  std::map<int32_t, ImageSize> sizes;
};
