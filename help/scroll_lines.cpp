// Line-based scrolling over the records of a layout: each record counts as
// its height plus the 1-pixel gap below it. Record indexes from the page view
// may be stale after a relayout with fewer records, so they are brought into
// range before any record is read.
#include <algorithm>

#include "help/layout_page.h"

namespace {

int64_t Span(const LayoutLine& line) { return static_cast<int64_t>(line.rect.Height()) + 1; }

}  // namespace

int32_t PageLayout::LastTopLine(int32_t height) const {
  if (lineCount_ <= 0) return -1;
  int64_t sum = 0;
  for (int32_t i = lineCount_ - 1; i >= 0; --i) {
    sum += Span(Line(i));
    if (sum > height) return (i == lineCount_ - 1) ? i : i + 1;
  }
  return 0;
}

int32_t PageLayout::PageDownLine(int32_t start, int32_t height) const {
  if (start >= lineCount_) return lineCount_;
  start = std::max(start, 0);
  int64_t sum = 0;
  for (int32_t i = start; i < lineCount_; ++i) {
    sum += Span(Line(i));
    if (sum > height) return i;
  }
  return lineCount_;
}

int32_t PageLayout::PageUpLine(int32_t start, int32_t height) const {
  if (lineCount_ <= 0) return -1;
  start = std::clamp(start, 0, lineCount_ - 1);
  int64_t sum = 0;
  int32_t lowest = start + 1;
  for (int32_t i = start; i >= 0; --i) {
    sum += Span(Line(i));
    if (sum > height) break;
    lowest = i;
  }
  if (lowest == start + 1) return start;
  return lowest - 1;
}

int32_t PageLayout::ScrollToLine(int32_t& top, int32_t line) const {
  if (top == lineCount_ || lineCount_ <= 0) return 0;
  const int32_t from = std::clamp(top, 0, lineCount_ - 1);
  const int32_t to = std::clamp(line, 0, lineCount_ - 1);
  int32_t distance = Line(to).rect.top - Line(from).rect.top;
  top = to;
  return distance;
}
