/*
 * Breaks the page model's paragraphs into line records of positioned segments for one page width.
 * LayoutLines walks the paragraphs, applies indents, bullets and numbers, and has FillLine fill
 * lines until each paragraph's text is used. FillLine places a word at a time through PlaceWord,
 * which lets WrapSegment fit the word's piece in each style run, PlaceImage size inline images and
 * PlaceBlanksAfterImage take their trailing blanks. FillLine then lines up baselines and
 * AlignImages sets image heights and the line's box. Records and segments are reused slots; when
 * none can be had, PageEnds cuts the page short.
 */
#include "help/layout_page.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "common/numbers.h"

namespace {

// The line height of empty, rule and blank records is this alphabet's extent height in font 0,
// i.e. that font's ascent plus descent.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void ClearSegment(LayoutSegment& s) { s = LayoutSegment(); }

// Offsets within one paragraph's text.
struct Text {
  const TextCursor& c;
  char At(int32_t o) const { return c.CharAt(o); }
  bool Blank(int32_t o) const { return IsBlank(At(o)); }
  int32_t Length() const { return c.Length(); }
  // Past the non-blanks from o, not beyond `stop`.
  int32_t SkipWord(int32_t o, int32_t stop) const {
    while (o < stop && o < Length() && !Blank(o)) ++o;
    return o;
  }
  int32_t SkipBlanks(int32_t o) const {
    while (o < Length() && Blank(o)) ++o;
    return o;
  }
};

// Measures n characters from offset start in the current font, on a copy so the caller's cursor
// stays put; a negative n measures nothing.
int32_t Measure(TextMeasurer& display, const TextCursor& at, int32_t start, int32_t n, int32_t* height) {
  TextCursor c = at;
  c.SetOffset(start);
  TextExtentSize e = display.TextExtent(c.TextAt(), std::max(n, 0));
  if (height) *height = e.height;
  return e.width;
}

}  // namespace

int32_t ParseImageId(const char* text) {
  return clampToInt(readLeadingNumber(text, NumberBlanks::kSpaceOrTab).value);
}

void ResetLine(LayoutLine& line) {
  for (int32_t i = 0; i < line.segmentCount; ++i) ClearSegment(line.segments.At(i));
  line.segmentCount = 0;
  line.start = TextCursor();
  line.rect = PageRect();
  line.showBullet = 0;
  line.itemNumber = 0;
  line.isRule = 0;
  line.noWrap = 0;
}

PageLayout::PageLayout(PageModel* model, PageImages* images) : model_(model), images_(images) {}

void PageLayout::SelectFont(TextMeasurer& display, const PageFont* font) {
  if (font && display.CurrentFont() != font) display.SetFont(font);
}

ImageSize PageLayout::ImageSizeOf(TextMeasurer& display, int32_t id) {
  if (!images_) return ImageSize{20, 20};
  return images_->SizeOf(display, id);
}

// Throws PageEnds, and so ends the page, when y passes kMaxPageHeight or the store yields no slot
// at lineCount_.
LayoutLine& PageLayout::NextRecord(int32_t y) {
  if (y > kMaxPageHeight) throw PageEnds();
  LayoutLine* line = lines_.TryAt(lineCount_);
  if (!line) throw PageEnds();
  ResetLine(*line);
  return *line;
}

LayoutSegment& PageLayout::NextSegment(LayoutLine& line) {
  LayoutSegment* seg = line.segments.TryAt(line.segmentCount);
  if (!seg) throw PageEnds();
  ClearSegment(*seg);
  return *seg;
}

// Adds a record of the given height at y and moves y below it with a one-pixel gap: y 0 and height
// 16 give rect 0..16 and next y 17.
LayoutLine& PageLayout::AppendRecord(const TextCursor& at, int32_t& y, int32_t limit, int32_t height) {
  LayoutLine& line = NextRecord(y);
  line.rect = PageRect{0, y, limit, y + height};
  line.start = at;
  ++lineCount_;
  y += height + 1;
  return line;
}

int32_t PageLayout::LayoutPage(TextMeasurer& display, int32_t width) {
  // Each record is reset when it is taken again; records beyond the new
  // count are ignored, so one pass over the page is enough.
  lineCount_ = 0;
  if (model_) laidOut_ = model_->generation();
  int32_t y = 0;
  // Layout cannot fail on content: when memory runs out, or the page grows
  // too tall, the page ends at the last record laid out whole. Records are
  // counted only once they are stored and filled.
  auto belowLastRecord = [this] { return lineCount_ > 0 ? Line(lineCount_ - 1).rect.bottom + 1 : 0; };
  try {
    LayoutLines(display, width, y);
  } catch (const PageEnds&) {
    // Either way y comes from the last counted record, so a half-filled record left in the store
    // does not count.
    y = belowLastRecord();
  } catch (const std::bad_alloc&) {
    y = belowLastRecord();
  }
  return y;
}

void PageLayout::LayoutLines(TextMeasurer& display, int32_t width, int32_t& y) {
  // A page without paragraphs, or fonts released under the model, touches
  // no font at all.
  if (!model_ || model_->count() == 0) return;
  StyleTables& tables = model_->Tables();
  if (tables.FontCount() == 0) return;

  SelectFont(display, tables.Font(0));
  const int32_t lineHeight = display.TextExtent(kAlphabet, sizeof kAlphabet - 1).height;
  const int32_t unit = tables.Metrics(0)->aveCharWidth;
  int32_t itemCounter = 0;
  int32_t lastShown = 0;

  for (int32_t k = 0; k < model_->count(); ++k) {
    const TextBlock& block = model_->Block(k);
    auto word = [&](ParagraphWord w) { return block.attributes[w] != 0; };
    int32_t x0 = kLeftMargin;
    int32_t limit = width;
    const bool noWrap = word(kWordNoWrap);
    TextCursor cursor(model_, k, 0);
    auto skipBlanks = [&] {
      while (!cursor.AtEnd() && cursor.AtBlank()) cursor.Advance(1);
    };
    // Leading blanks are dropped only when wrapping; a no-wrap paragraph keeps them as text.
    if (!noWrap) skipBlanks();

    // An empty or all-blank paragraph still takes one record of font 0's line height.
    if (cursor.AtEnd()) {
      AppendRecord(cursor, y, limit, lineHeight);
    } else {
      int32_t showBullet = 0;
      if (word(kWordIndentLeft)) x0 += 4 * unit;
      if (word(kWordIndentRight)) limit -= 4 * unit;
      if (word(kWordBulleted)) {
        // The bullet shows only on the first line of a paragraph that starts an item; it is
        // cleared after that line.
        showBullet = word(kWordItemStart) ? 1 : 0;
        x0 += 2 * unit;
      } else if (word(kWordNumbered)) {
        // Bulleted paragraphs keep the counter, empty ones too; any other paragraph with text
        // resets it to 0.
        if (word(kWordItemStart)) ++itemCounter;
        x0 += 2 * unit;
      } else {
        itemCounter = 0;
      }
      for (;;) {
        // A number shows only where the counter changed since the last line laid out: an item
        // start makes it 3 while lastShown is 2, so the first line shows 3 and later lines, with
        // lastShown 3, show 0 (none).
        int32_t number = (itemCounter == lastShown) ? 0 : itemCounter;
        LayoutLine& line = NextRecord(y);
        int32_t before = cursor.Offset();
        FillLine(line, display, cursor, x0, y, limit, showBullet, number, noWrap);
        lastShown = itemCounter;
        showBullet = 0;
        ++lineCount_;
        // A line with no segments gets a zero-height box at y, so y still moves down by the
        // one-pixel gap.
        if (line.segmentCount == 0) line.rect = PageRect{0, y, 0, y};
        y = line.rect.bottom + 1;
        // Every line moves the cursor on; should a run be missing under the
        // text, step over one character rather than loop for ever.
        if (cursor.Offset() == before) cursor.Advance(1);
        if (cursor.AtEnd()) break;
        if (!noWrap) {
          skipBlanks();
          if (cursor.AtEnd()) break;
        }
      }
    }
    if (word(kWordRuleAfter)) AppendRecord(cursor, y, limit, lineHeight).isRule = 1;
    if (word(kWordBlankAfter)) AppendRecord(cursor, y, limit, lineHeight);
  }
}

void PageLayout::FillLine(LayoutLine& line, TextMeasurer& display, TextCursor& cursor, int32_t x, int32_t y,
                          int32_t limit, int32_t showBullet, int32_t number, int32_t noWrap) {
  line.showBullet = showBullet;
  line.itemNumber = number;
  line.noWrap = noWrap;
  line.segmentCount = 0;
  line.start = cursor;
  for (;;) {
    // In no-wrap mode this test never stops the loop; the line ends instead through the empty
    // segment WrapSegment leaves once the cursor is at the end.
    if (cursor.NextWord().Length() == 0 && !noWrap) break;
    PlaceWord(line, display, x, cursor, y, limit, noWrap != 0);
    // An empty last segment means the word did not fit or no text is left: it is dropped and the
    // line ends, the word going to the next line.
    if (line.segmentCount > 0 && line.segments.At(line.segmentCount - 1).chars == 0) {
      ClearSegment(line.segments.At(--line.segmentCount));
      break;
    }
  }

  // LineBox: the text segments' extent.
  int32_t lastText = -1, bottom = INT32_MIN, tallest = -1, tallestHeight = 0;
  for (int32_t i = 0; i < line.segmentCount; ++i) {
    const LayoutSegment& s = line.segments.At(i);
    if (s.IsImage()) continue;
    lastText = i;
    bottom = std::max(bottom, s.rect.bottom);
    if (s.rect.Height() > tallestHeight) {
      tallest = i;
      tallestHeight = s.rect.Height();
    }
  }
  // Both were taken from the segments just walked.
  assert(tallest <= lastText && lastText < line.segmentCount);
  if (lastText >= 0) line.rect = PageRect{0, y, line.segments.At(lastText).rect.right, bottom};

  // AlignBaselines on the tallest text segment.
  if (tallest >= 0) {
    auto lift = [](const LayoutSegment& s) { return s.metrics ? s.metrics->ascent + s.metrics->externalLeading : 0; };
    // Each text segment's top moves so its ascent plus leading ends on the tallest segment's
    // baseline: at y 100 with a tallest lift of 14, a segment with lift 8 gets top 106.
    int32_t base = y + lift(line.segments.At(tallest));
    for (int32_t i = 0; i < line.segmentCount; ++i) {
      LayoutSegment& s = line.segments.At(i);
      if (i == tallest || s.IsImage()) continue;
      int32_t top = base - lift(s);
      s.rect = PageRect{s.rect.left, top, s.rect.left + s.rect.Width(), top + s.rect.Height()};
    }
  }
  if (line.segmentCount > 0) AlignImages(line, display, y);
}

void PageLayout::PlaceWord(LayoutLine& line, TextMeasurer& display, int32_t& x, TextCursor& cursor, int32_t y,
                           int32_t limit, bool noWrap) {
  // k is the line's segment count before this word, so k 0 means the word starts the line and may
  // overflow it.
  const int32_t k = line.segmentCount;
  const TextCursor savedCursor = cursor;
  const int32_t savedX = x;
  for (;;) {
    LayoutSegment& seg = NextSegment(line);
    WrapSegment(seg, display, x, cursor, y, limit, k, noWrap);
    ++line.segmentCount;
    // Taking the next slot may move the segment store: keep what is needed.
    const int32_t chars = seg.chars;
    if (chars > 0 && seg.IsImage()) {
      LayoutSegment& blanks = NextSegment(line);
      PlaceBlanksAfterImage(blanks, display, x, cursor, y);
      if (blanks.chars > 0) {
        ++line.segmentCount;
        return;
      }
    }
    if (cursor.AtEnd()) return;
    // Nothing of this piece fit: x, cursor and the word's earlier segments are undone, and one
    // empty segment stays at k so that FillLine ends the line and the whole word moves down.
    if (chars == 0) {
      x = savedX;
      cursor = savedCursor;
      for (int32_t i = k; i < line.segmentCount; ++i) ClearSegment(line.segments.At(i));
      line.segmentCount = k + 1;
      return;
    }
    // A blank before the cursor means the word ended inside this run; otherwise it goes on in the
    // next style run, which takes another segment.
    if (IsBlank(cursor.CharAt(cursor.Offset() - 1))) return;
  }
}

void PageLayout::WrapSegment(LayoutSegment& seg, TextMeasurer& display, int32_t& x, TextCursor& cursor, int32_t y,
                             int32_t limit, int32_t k, bool noWrap) {
  const int32_t avail = limit - x;
  if (cursor.AtEnd()) return;
  // Once the line is full, a word that does not start the line gets nothing.
  if (x >= limit && k > 0 && !noWrap) return;
  const StyleRun* run = cursor.RunAt();
  if (!run) return;
  StyleTables& tables = model_->Tables();
  seg.start = cursor;
  seg.font = tables.FontOrDefault(run->font);
  seg.metrics = &tables.MetricsOrDefault(run->font);
  seg.color = tables.Color(run->color);
  seg.link = run->link;
  seg.imageAlign = run->image;
  const int32_t R = run->end - cursor.Offset();
  seg.chars = R;
  if (seg.IsImage()) {
    PlaceImage(seg, display, x, cursor, y, limit, k, noWrap);
    return;
  }
  SelectFont(display, seg.font);
  const int32_t start = cursor.Offset();
  int32_t h = 0;
  auto finish = [&](int32_t n) {
    int32_t w = Measure(display, cursor, start, n, &h);
    seg.chars = n;
    seg.rect = PageRect{x, y, x + w, y + h};
    x += w;
    cursor.Advance(n);
  };
  if (noWrap) {
    finish(R);
    return;
  }

  const Text text{cursor};
  const char* base = cursor.TextAt() - start;
  const int32_t runEnd = run->end;
  const int32_t length = text.Length();
  // The least placed on an empty line: the first word with its blanks.
  const int32_t m = (k == 0) ? text.SkipBlanks(text.SkipWord(start, runEnd)) : start;

  // Estimate from the average width, then snap to the start of a word.
  const int32_t average = std::max(seg.metrics->aveCharWidth, 1);
  // The first guess takes as many characters as the average width allows, at least 1 and at most
  // R: avail 100 and average 7 give 14.
  int32_t n = avail >= 1 ? avail / average : 1;
  n = std::clamp(n, 1, R);
  int32_t e = start + n;
  // An end inside a word or on a blank is moved on past that word and its blanks, to the next
  // word's start or the run's end.
  if (e != 0 && e != start && (text.Blank(e) || !text.Blank(e - 1))) {
    e = text.SkipBlanks(text.SkipWord(e, runEnd));
    n = e - start;
  }
  int32_t w = Measure(display, cursor, start, n, nullptr);

  if (w < avail) {
    // Grow word by word while the piece fits.
    for (;;) {
      int32_t e2 = e;
      if (n < R) e2 = text.SkipBlanks(text.SkipWord(e2, runEnd));
      int32_t w2 = Measure(display, cursor, start, e2 - start, nullptr);
      bool stopped = false;
      // At the paragraph's end a piece that is too wide gives back its last word.
      if (e2 == length && w2 >= avail) {
        e2 = BackWordFrom(base, e2, start);
        stopped = true;
      }
      // When the grown piece no longer fits, n still holds the last piece that did; it is cut back
      // to whole words and extended over the blanks that follow.
      if (w2 >= avail || e2 == length || n >= R || stopped) {
        if (e2 == length) n = e2 - start;
        if (!IsBlank(text.At(start + n)) && start + n < length) {
          // Ends inside a word: back to just after the piece's last blank.
          int32_t j = start + n - 1;
          while (j >= start && !text.Blank(j)) --j;
          if (j >= start) n = j + 1 - start;
        }
        n = text.SkipBlanks(start + n) - start;
        finish(n);
        return;
      }
      n = e2 - start;
      e = e2;
    }
  }

  // Shrink word by word while it does not fit. Only the part of the word
  // within this piece matters (n < 1 either way), so the walk stops at the
  // piece's start: a word of many style runs costs each run its own length.
  for (;;) {
    // Steps e back with BackWordFrom, never before start.
    e = BackWordFrom(base, e, start);
    n = e - start;
    if (n < 1) {
      // No whole word fits: a later word waits for the next line, while one that starts the line
      // is placed whole with its blanks (m), overflowing the limit.
      if (k > 0) {
        ClearSegment(seg);
        return;
      }
      finish(m - start);
      return;
    }
    w = Measure(display, cursor, start, n, nullptr);
    if (w < avail) break;
  }
  finish(n);
}

void PageLayout::PlaceImage(LayoutSegment& seg, TextMeasurer& display, int32_t& x, TextCursor& cursor, int32_t y,
                            int32_t limit, int32_t k, bool noWrap) {
  char digits[32];
  cursor.CopyText(digits, std::min<int32_t>(seg.chars + 1, sizeof digits));
  seg.imageId = ParseImageId(digits);
  ImageSize size = ImageSizeOf(display, seg.imageId);
  // The sum is taken in 64 bits so a huge image width cannot wrap; an image that starts the line,
  // or one on a no-wrap line, is placed even when too wide.
  if (k <= 0 || static_cast<int64_t>(x) + size.width <= limit || noWrap) {
    seg.rect = PageRect{x, y, x + size.width, y + size.height};
    x += size.width;
    cursor.Advance(seg.chars);
  } else {
    ClearSegment(seg);
  }
}

void PageLayout::PlaceBlanksAfterImage(LayoutSegment& seg, TextMeasurer& display, int32_t& x, TextCursor& cursor,
                                       int32_t y) {
  seg.start = cursor;
  // Without blanks the slot is cleared and left uncounted, so PlaceWord reuses it.
  if (cursor.AtEnd() || !cursor.AtBlank()) {
    ClearSegment(seg);
    return;
  }
  const StyleRun* run = cursor.RunAt();
  StyleTables& tables = model_->Tables();
  int32_t font = run ? run->font : 0;
  seg.font = tables.FontOrDefault(font);
  seg.metrics = &tables.MetricsOrDefault(font);
  const int32_t from = cursor.Offset();
  while (!cursor.AtEnd() && cursor.AtBlank()) cursor.Advance(1);
  seg.chars = cursor.Offset() - from;
  SelectFont(display, seg.font);
  int32_t h = 0;
  int32_t w = Measure(display, cursor, from, seg.chars, &h);
  seg.rect = PageRect{x, y, x + w, y + h};
  x += w;
  seg.imageAlign = -1;
}

void PageLayout::AlignImages(LayoutLine& line, TextMeasurer& display, int32_t y) {
  const int32_t n = line.segmentCount;
  // A line of images only has no text box; it gets one of the current font's height at y.
  if (line.rect.Width() == 0) {
    line.rect = PageRect{0, y, line.segments.At(n - 1).rect.right, y + display.CurrentMetrics().height};
  }
  const PageRect L = line.rect;
  for (int32_t i = 0; i < n; ++i) {
    LayoutSegment& s = line.segments.At(i);
    if (!s.IsImage()) continue;
    const int32_t h = s.rect.Height();
    switch (s.imageAlign) {
      case 1: {
        // Centred: the image reaches equally above and below the text box; a 40-high image on a
        // 16-high box gets d 12, top 12 above it and bottom 12 below.
        int32_t d = h / 2 - L.Height() / 2;
        s.rect.top = L.top - d;
        s.rect.bottom = L.bottom + d;
        break;
      }
      case 2:
        s.rect.top = L.top;
        s.rect.bottom = L.top + h;
        break;
      default:  // 0, and any value without a defined meaning: on the bottom
        s.rect.top = L.bottom - h;
        s.rect.bottom = L.bottom;
        break;
    }
  }
  // Any image reaching above the line's top pushes every segment down; with images 12 and 20
  // above, the shifts are 12 then 8, leaving the higher one level with the top.
  for (int32_t i = 0; i < n; ++i) {
    LayoutSegment& s = line.segments.At(i);
    if (!s.IsImage() || s.rect.top >= line.rect.top) continue;
    const int32_t d = line.rect.top - s.rect.top;
    for (int32_t j = 0; j < n; ++j) {
      LayoutSegment& o = line.segments.At(j);
      o.rect.top += d;
      o.rect.bottom += d;
    }
  }
  PageRect box{line.segments.At(0).rect.left, INT32_MAX, line.segments.At(n - 1).rect.right, INT32_MIN};
  for (int32_t i = 0; i < n; ++i) {
    box.top = std::min(box.top, line.segments.At(i).rect.top);
    box.bottom = std::max(box.bottom, line.segments.At(i).rect.bottom);
  }
  line.rect = box;
}
