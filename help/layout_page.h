#pragma once

#include <cstdint>

#include "help/layout_display.h"
#include "help/page_model.h"

// A piece of a line inside one style run: text in one font and colour, or
// one inline image.
struct LayoutSegment {
  TextCursor start;
  const PageFont* font = nullptr;       // not owned: a FontCache font
  const TextMetrics* metrics = nullptr;  // not owned: its FontMetrics entry
  RgbColor color = kBlack;
  int32_t chars = 0;
  int32_t link = -1;
  int32_t imageAlign = -1;  // -1 text; else the image's vertical alignment
  int32_t imageId = 0;
  PageRect rect;

  bool IsImage() const { return imageAlign != -1; }
};

// One record of the page: a line of a paragraph, or a record without text
// (an empty paragraph, a blank record, a rule record).
struct LayoutLine {
  TextCursor start;
  PageRect rect;
  GrowableArray<LayoutSegment> segments{30};
  int32_t segmentCount = 0;
  int32_t showBullet = 0;
  int32_t itemNumber = 0;
  int32_t isRule = 0;
  int32_t noWrap = 0;

  const LayoutSegment& Segment(int32_t i) const { return *segments.Find(i); }
};

// Meaning of the paragraph attribute words.
enum ParagraphWord {
  kWordBlankAfter = 0,
  kWordIndentLeft = 1,
  kWordIndentRight = 2,
  kWordBulleted = 3,
  kWordNumbered = 4,
  kWordRuleAfter = 5,
  kWordNoWrap = 6,
  kWordItemStart = 7,
};

constexpr int32_t kLeftMargin = 5;

// No record starts below this y. A record is at most a few image heights
// tall, so every coordinate of a page stays far inside 32 bits; a page of
// tens of thousands of tall images shows less instead.
constexpr int32_t kMaxPageHeight = 1 << 30;

// The page model laid out for one width: records with rectangles in page
// pixels, painted, hit-tested and scrolled by record.
class PageLayout {
 public:
  explicit PageLayout(PageModel* model, PageImages* images = nullptr);

  // A new model drops the records: they point into the old one's text.
  void SetLayoutModel(PageModel* model) {
    model_ = model;
    lineCount_ = 0;
  }
  // The records were laid out from the model as it is now built; records
  // of an earlier build point at text that may be gone, so painting and
  // hit testing leave them alone until the next LayoutPage.
  bool Current() const { return model_ && model_->generation() == laidOut_; }
  PageModel* model() const { return model_; }

  // Lays out the whole model for `width`; returns the page height.
  int32_t LayoutPage(TextMeasurer& display, int32_t width);

  int32_t lineCount() const { return lineCount_; }
  const LayoutLine& Line(int32_t i) const { return *lines_.Find(i); }

  // Paints the records in the canvas's clip box.
  void PaintPage(PageCanvas& canvas) const;
  // Adds the ids of the images in `box` to `ids`, each once.
  void ImagesIn(const PageRect& box, std::vector<int32_t>& ids) const;
  // The link segment under a point, or null. The pointer is valid until the
  // next LayoutPage.
  const LayoutSegment* HitTest(int32_t x, int32_t y) const;

  // Scrolling by records; each record counts as its height plus 1.
  int32_t LastTopLine(int32_t height) const;
  int32_t PageDownLine(int32_t start, int32_t height) const;
  int32_t PageUpLine(int32_t start, int32_t height) const;
  int32_t ScrollToLine(int32_t& top, int32_t line) const;

 private:
  // Thrown when the page can take no further record or segment: memory
  // for it ran out, or the page reached kMaxPageHeight.
  struct PageEnds {};
  // The record at lineCount_, reset; counted by the caller once filled.
  LayoutLine& NextRecord(int32_t y);
  // The segment slot at the line's segmentCount, cleared; counted by the
  // caller.
  static LayoutSegment& NextSegment(LayoutLine& line);
  LayoutLine& AppendRecord(const TextCursor& at, int32_t& y, int32_t limit, int32_t height);
  // Lays out the page's lines, with y the top of the next line.
  void LayoutLines(TextMeasurer& display, int32_t width, int32_t& y);
  void FillLine(LayoutLine& line, TextMeasurer& display, TextCursor& cursor, int32_t x, int32_t y, int32_t limit,
                int32_t showBullet, int32_t number, int32_t noWrap);
  void PlaceWord(LayoutLine& line, TextMeasurer& display, int32_t& x, TextCursor& cursor, int32_t y,
                 int32_t limit, bool noWrap);
  void WrapSegment(LayoutSegment& seg, TextMeasurer& display, int32_t& x, TextCursor& cursor, int32_t y,
                   int32_t limit, int32_t k, bool noWrap);
  void PlaceImage(LayoutSegment& seg, TextMeasurer& display, int32_t& x, TextCursor& cursor, int32_t y,
                  int32_t limit, int32_t k, bool noWrap);
  void PlaceBlanksAfterImage(LayoutSegment& seg, TextMeasurer& display, int32_t& x, TextCursor& cursor, int32_t y);
  void AlignImages(LayoutLine& line, TextMeasurer& display, int32_t y);
  ImageSize ImageSizeOf(TextMeasurer& display, int32_t id);
  static void SelectFont(TextMeasurer& display, const PageFont* font);

  // Images are gathered and drawn together after the text.
  void PaintLine(const LayoutLine& line, PageCanvas& canvas, const PageRect& clip,
                 std::vector<ImagePlacement>& images) const;
  void PaintSegment(const LayoutSegment& seg, PageCanvas& canvas, std::vector<ImagePlacement>& images) const;

  PageModel* model_;
  PageImages* images_;
  GrowableArray<LayoutLine> lines_{1000};
  int32_t lineCount_ = 0;
  uint32_t laidOut_ = 0;
};

// Resets a record for reuse: clears the segments in use and all fields; the
// segment store keeps its size.
void ResetLine(LayoutLine& line);

// The decimal number at the start of an inline image's text: optional
// blanks and sign, then digits; 0 without digits; clamped to 32 bits.
int32_t ParseImageId(const char* text);
