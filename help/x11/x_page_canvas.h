#pragma once

// Layout and painting on a framework display. Page coordinates go to the
// display as logical coordinates; the display's origin is the scroll
// position.

#include <memory>
#include <optional>
#include <vector>

#include "help/layout_display.h"
#include "winframe/display.h"

class ZPageCanvas : public PageCanvas {
 public:
  // The area to repaint is the display's clip box unless one is given.
  explicit ZPageCanvas(zDisplay& display) : display_(display) {}
  ZPageCanvas(zDisplay& display, const PageRect& clip) : display_(display), clip_(clip) {}
  ~ZPageCanvas() override;

  zDisplay& display() const { return display_; }
  void SetClipBox(const PageRect& clip) { clip_ = clip; }
  // What the view shows; the clip box unless one is given.
  void SetViewBox(const PageRect& view) { view_ = view; }

  const PageFont* CurrentFont() const override;
  void SetFont(const PageFont* font) override;
  TextExtentSize TextExtent(const char* text, int32_t n) override;
  TextMetrics CurrentMetrics() override;

  PageRect ClipBox() override;
  PageRect ViewBox() override { return view_ ? *view_ : ClipBox(); }
  void PushFont(const PageFont* font) override;
  void PopFont() override;
  RgbColor TextColor() const override;
  void SetTextColor(const RgbColor& color) override;
  void PushPen(const PenSetting& pen) override;
  void PopPen() override;
  void MoveTo(int32_t x, int32_t y) override { display_.moveTo(x, y); }
  void LineTo(int32_t x, int32_t y) override { display_.lineTo(x, y); }
  void Circle(int32_t cx, int32_t cy, int32_t radius) override;
  void TextOut(int32_t x, int32_t y, const char* text, int32_t n) override { display_.textOut(x, y, text, n); }

 private:
  zDisplay& display_;
  std::optional<PageRect> clip_;
  std::optional<PageRect> view_;
  // Page fonts in the order they were made current, top last, so that the
  // page font of the display's zFont is known.
  std::vector<const PageFont*> fonts_;
  std::vector<std::unique_ptr<zPen>> pens_;
};
