#pragma once

#include <X11/Intrinsic.h>

#include <string_view>

#include "winframe/char_cell_buffer.h"
#include "winframe/window.h"

/// A character-cell text pane: a rows x cols grid drawn in a fixed font
/// (stock font 11, made current on the first expose), black on white.
/// Row r lies at y = r * (ascent + descent), column c at x = c * cell width.
/// Writes change the grid at once and repaint it once when the loop is idle,
/// however many writes came in between.
class zCharCellPane : public zPane {
 public:
  static constexpr int kStockFont = 11;
  zCharCellPane(zWindow* parent, zLayout* layout, uint32_t style, int rows, int cols);
  ~zCharCellPane() override;

  void printAt(int row, int col, std::string_view text);
  void writeString(std::string_view text);
  const CharCellBuffer& cells() const { return cells_; }

  int onPaint() override;

 private:
  void scheduleRepaint();
  static Boolean repaintProc(XtPointer self);

  CharCellBuffer cells_;
  bool fontPushed_ = false;
  XtWorkProcId repaint_ = 0;
};
