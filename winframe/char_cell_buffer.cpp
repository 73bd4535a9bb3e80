/*
 * Keeps a character grid and a cursor. Each character goes through put and newline, which wrap and
 * scroll so the cursor never leaves the cells, and each writeString or clear bumps the change
 * counter.
 */
#include "winframe/char_cell_buffer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

CharCellBuffer::CharCellBuffer(int rows, int cols)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)),
      cells_(static_cast<size_t>(rows_) * cols_, ' ') {}

void CharCellBuffer::clear() {
  std::fill(cells_.begin(), cells_.end(), ' ');
  row_ = col_ = 0;
  ++changes_;
}

std::string CharCellBuffer::rowText(int row) const {
  return std::string(&cells_[index(row, 0)], cols_);
}

void CharCellBuffer::printAt(int row, int col, std::string_view text) {
  row_ = std::clamp(row, 0, rows_ - 1);
  col_ = std::clamp(col, 0, cols_ - 1);
  writeString(text);
}

void CharCellBuffer::writeString(std::string_view text) {
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n') {
      newline();
    } else if (c == '\t') {
      if (col_ >= cols_) newline();
      // From column 3 the stop is 8 and five blanks go out; from 8 it is 16. At least one blank is
      // always written.
      int stop = (col_ / kTabWidth + 1) * kTabWidth;
      do put(' '); while (col_ < stop && col_ < cols_);
    } else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0)) {
      put(' ');
    } else {
      put(c);
    }
  }
  ++changes_;
}

void CharCellBuffer::put(char c) {
  // col_ may equal cols_ after the last column is written; the wrap waits for the next character.
  if (col_ >= cols_) newline();
  // The cursor is clamped on placement and wraps and scrolls before it
  // leaves the cells.
  assert(row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < cols_);
  cells_[index(row_, col_)] = c;
  ++col_;
}

void CharCellBuffer::newline() {
  col_ = 0;
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  // On the bottom row the grid scrolls up one row and the cursor stays on that row.
  std::memmove(cells_.data(), cells_.data() + cols_, static_cast<size_t>(rows_ - 1) * cols_);
  std::fill(cells_.end() - cols_, cells_.end(), ' ');
}
