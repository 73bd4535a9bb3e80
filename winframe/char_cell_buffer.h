#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text of a character-cell pane: a fixed grid of rows x cols cells and
// a cursor. Every write stays inside the grid whatever the text holds: long
// rows wrap on to the next row, a newline at the bottom scrolls the grid up
// one row, tabs advance to the next multiple of 8 and control bytes show as
// blanks.
class CharCellBuffer {
 public:
  static constexpr int kTabWidth = 8;

  CharCellBuffer(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }

  /// Moves the cursor to (row, col), clamped into the grid, then writes.
  void printAt(int row, int col, std::string_view text);
  /// Writes at the cursor.
  void writeString(std::string_view text);
  /// Blanks every cell and homes the cursor.
  void clear();

  char at(int row, int col) const { return cells_[index(row, col)]; }
  /// Row `row` as text of exactly cols() characters.
  std::string rowText(int row) const;

  /// Counts every change of the cells, so a view repaints only when it grew.
  uint64_t changeCount() const { return changes_; }

 private:
  size_t index(int row, int col) const { return static_cast<size_t>(row) * cols_ + col; }
  void put(char c);
  void newline();

  int rows_;
  int cols_;
  int row_ = 0;
  int col_ = 0;
  uint64_t changes_ = 0;
  std::vector<char> cells_;
};
