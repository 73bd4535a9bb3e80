/*
 * Keeps a character grid and draws it into the pane. printAt and writeString change the grid at
 * once and ask for a single idle-time repaint through an Xt work procedure. That procedure clears
 * its id and calls onPaint, which draws each row with the pane's font and then whites out the
 * client area outside the grid.
 */
#include "winframe/char_cell_pane.h"

#include "winframe/app.h"
#include "winframe/display.h"

zCharCellPane::zCharCellPane(zWindow* parent, zLayout* layout, uint32_t style, int rows, int cols)
    : zPane(parent, layout, style), cells_(rows, cols) {
  setBackgroundColour(zColor(255, 255, 255));
}

zCharCellPane::~zCharCellPane() {
  // A pending work procedure holds this pane as its data, so it is removed before the pane goes
  // away.
  if (repaint_) XtRemoveWorkProc(repaint_);
}

void zCharCellPane::printAt(int row, int col, std::string_view text) {
  cells_.printAt(row, col, text);
  scheduleRepaint();
}

void zCharCellPane::writeString(std::string_view text) {
  cells_.writeString(text);
  scheduleRepaint();
}

void zCharCellPane::scheduleRepaint() {
  // One pending repaint covers any number of writes. With no X window yet, nothing is scheduled.
  if (repaint_ || !clientXWindow()) return;
  repaint_ = XtAppAddWorkProc(zApp::instance().context(), repaintProc, this);
}

Boolean zCharCellPane::repaintProc(XtPointer self) {
  auto* pane = static_cast<zCharCellPane*>(self);
  // Cleared before painting, so a write made during or after this paint schedules a fresh repaint.
  pane->repaint_ = 0;
  pane->onPaint();
  return True;  // done: remove the work procedure
}

int zCharCellPane::onPaint() {
  if (!clientXWindow()) return 1;
  zDisplay& d = display();
  if (!fontPushed_) {
    d.pushFont(zFont::stock(kStockFont));
    fontPushed_ = true;
  }
  d.lock();
  d.setBackgroundMode(kOpaque);
  d.setTextColour(zColor(0, 0, 0));
  d.setBackColour(zColor(255, 255, 255));
  zTextMetrics m = d.textMetrics();
  int cellH = m.ascent + m.descent;
  int cellW = d.font()->textWidth("M", 1);
  for (int r = 0; r < cells_.rows(); ++r) {
    std::string row = cells_.rowText(r);
    d.textOut(0, r * cellH, row.data(), static_cast<int>(row.size()));
  }
  // Blank what lies right of and below the grid, in case the pane is larger.
  int gridW = cellW * cells_.cols();
  int gridH = cellH * cells_.rows();
  d.fillRect(zRect{gridW, 0, clientWidth(), clientHeight()}, zColor(255, 255, 255));
  d.fillRect(zRect{0, gridH, gridW, clientHeight()}, zColor(255, 255, 255));
  d.unlock();
  return 1;
}
