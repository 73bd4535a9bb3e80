/*
 * Shows the current topic's layout in a scrolling pane. onSize stores the size and relays the page
 * out; Relayout builds the layout lazily, measures it through a canvas on the locked display, then
 * runs the scroll arithmetic over state_ and writes the result back to the scroller. Scroller
 * events and wheel buttons follow one pattern: Pull copies the scroller into state_, a free scroll
 * function steps it through LayoutRecords, and Push writes it back, moves the contents and
 * repaints images that now fit. state_ also keeps the origin and top record between these calls.
 */
#include "help/x11/page_view.h"

#include <X11/cursorfont.h>

#include <new>

#include "help/font_cache.h"
#include "help/x11/help_file_images.h"
#include "help/x11/help_frame.h"
#include "help/x11/resources.h"
#include "help/x11/x_page_canvas.h"
#include "help/x11/x_page_fonts.h"
#include "winframe/app.h"
#include "winframe/display.h"
#include "winframe/resources.h"
#include "winframe/window_style.h"

namespace {

// The layout's records as the scrolling arithmetic sees them.
class LayoutRecords : public ScrollRecords {
 public:
  // Holds a reference to the layout, so each instance lives only on the stack of a method that has
  // a layout.
  explicit LayoutRecords(const PageLayout& layout) : layout_(layout) {}
  int32_t RecordCount() const override { return layout_.lineCount(); }
  int32_t LastTopLine(int32_t h) const override { return layout_.LastTopLine(h); }
  int32_t PageDownLine(int32_t s, int32_t h) const override { return layout_.PageDownLine(s, h); }
  int32_t PageUpLine(int32_t s, int32_t h) const override { return layout_.PageUpLine(s, h); }
  int32_t ScrollToLine(int32_t& top, int32_t line) const override { return layout_.ScrollToLine(top, line); }

 private:
  const PageLayout& layout_;
};

// A page font made current on the display; the display never owns it.
void SetPageFont(zDisplay& d, const PageFont* font) {
  // Falls back to the 13-size stock font when the page font has no zFont.
  zFont* f = ZFontOf(font);
  d.setFont(f ? f : zFont::stock(13));
}

}  // namespace

PageView::PageView(HelpFrame* parent, PageModel* model, zLayout* layout)
    : zPane(parent, layout, kStyleVScroll), frame_(parent), model_(model) {
  setBackgroundColour(zColor(255, 255, 255));
  // The scroller reports to this view, and the pane is told to use it.
  scroller_ = std::make_unique<PageScroller>(this, *this);
  attachScroller(scroller_.get());
  SetPageFont(display(), ProgramStyleTables().DefaultFont());
}

PageView::~PageView() {
  // Detach the scroller before it goes; the layout before the pane.
  attachScroller(nullptr);
  scroller_.reset();
  layout_.reset();
}

void PageView::SetPageModel(PageModel* model) {
  // A height of zero makes the next Relayout treat this page as a first layout; without a layout
  // the model is only stored, and Relayout builds the layout from it later.
  pageHeight_ = 0;
  model_ = model;
  if (layout_) {
    layout_->SetLayoutModel(model);
    Relayout(viewWidth_, viewHeight_);
  }
}

// Reads only the scroll bar's values; originY and topRecord stay in state_ from the last step.
void PageView::Pull() {
  state_.position = scroller_->position();
  state_.previous = scroller_->previousPosition();
  state_.min = scroller_->rangeMin();
  state_.max = scroller_->rangeMax();
  state_.pageIncrement = scroller_->pageIncrement();
}

void PageView::Push(int32_t distance) {
  // The range is set before the position, so the position lands inside the new range.
  scroller_->setRange(state_.min, state_.max);
  scroller_->setPosition(state_.position);
  scroller_->setPreviousPosition(state_.previous);
  display().setOrigin(zPoint{0, state_.originY});
  if (distance) {
    // Moves the pixels already on screen by the step, so only the uncovered strip is repainted,
    // then asks again for images left blank.
    scrollContents(-distance, scroller_->documentRect());
    RepaintSkippedImages();
  }
  debugTrace("lumid: top %d of %d", state_.topRecord, state_.max);
}

PageRect PageView::ViewBox() const {
  // For example an origin of 300 and a height of 200 give the page band from 300 to 500.
  return PageRect{0, state_.originY, viewWidth_, state_.originY + viewHeight_};
}

void PageView::RepaintSkippedImages() {
  HelpFileImages* images = frame_->Images();
  if (!images || !layout_) return;
  const PageRect view = ViewBox();
  std::vector<int32_t> shown;
  layout_->ImagesIn(view, shown);
  for (const PageRect& r : images->SkippedThatFit(shown, view))
    invalidate(zRect{r.left, r.top - view.top, r.right, r.bottom - view.top});
}

int PageView::Relayout(int width, int height) {
  // Links move with a new layout, so the cursor starts again as an arrow.
  linkCursorShown_ = 0;
  setCursorShape(XC_arrow);
  zDisplay& d = display();
  d.lock();
  d.setBackgroundMode(kTransparent);
  // Created on the first layout, over the frame's current images.
  if (!layout_) layout_ = std::make_unique<PageLayout>(model_, frame_->Images());
  // The whole view is painted again below.
  if (frame_->Images()) frame_->Images()->ForgetSkipped();
  const int oldHeight = pageHeight_;
  {
    ZPageCanvas canvas(d);
    pageHeight_ = layout_->LayoutPage(canvas, width);
  }
  d.unlock();
  Pull();
  LayoutRecords records(*layout_);
  // One twentieth of the height, at least 1: a height of 400 gives 20, a height of 15 gives 1.
  const int pageIncrement = height > 20 ? height / 20 : 1;
  int32_t distance = RelayoutScroll(state_, records, height, pageHeight_, oldHeight == 0);
  scroller_->setDocumentRect(zRect{0, 0, width, height});
  scroller_->setPageIncrement(pageIncrement);
  // The contents are repainted whole below; only the origin matters here.
  (void)distance;
  // No contents are moved; the full invalidate below repaints everything at the new origin.
  Push(0);
  debugTrace("lumid: layout %d x %d, top %d of %d", width, height, state_.topRecord, state_.max);
  invalidate(true);
  return 1;
}

int PageView::onSize(int width, int height) {
  viewWidth_ = width;
  viewHeight_ = height;
  // A zero width skips the layout but the size is kept for SetPageModel and Refresh.
  if (viewWidth_) Relayout(viewWidth_, viewHeight_);
  return 1;
}

int PageView::onPaint() {
  zDisplay& d = display();
  d.lock();
  d.setBackgroundMode(kTransparent);
  if (layout_) {
    // Only the records in the area being repainted: after a scroll step that
    // is the uncovered strip, not the whole view.
    ZPageCanvas canvas(d);
    canvas.SetViewBox(ViewBox());
    zBrush black(zColor(0, 0, 0));
    zPen pen(zColor(0, 0, 0), 0, 2);
    d.pushBrush(&black);
    d.pushPen(&pen);
    // Catching the failure lets the pen and brush be popped and the display unlocked.
    try {
      layout_->PaintPage(canvas);
    } catch (const std::bad_alloc&) {
      // Memory ran out: the rest of this area stays unpainted until the next
      // paint.
    }
    d.popPen();
    d.popBrush();
    debugTrace("lumid: painted");
  }
  d.unlock();
  return 1;
}

void PageView::SetLinkCursor(bool on) {
  if (on) {
    // Loaded on first use and kept for the life of the view.
    if (!linkCursor_) linkCursor_ = std::make_unique<zCursor>(kResIdLinkCursor);
    setCursor(linkCursor_.get());
  } else {
    setCursorShape(XC_arrow);
  }
  debugTrace("lumid: cursor %s", on ? "link" : "arrow");
}

int PageView::onButtonDown(int x, int y, int button) {
  // Only the first button follows a link; the wheel's buttons scroll.
  if (!layout_) return 1;
  // Buttons 4 and 5 are the X wheel's up and down, turned into the same steps as the arrow keys.
  if (button == 4 || button == 5) {
    ScrollKey(button == 4 ? kKeyUp : kKeyDown);
    return 0;
  }
  if (button != 1) return 0;
  // Converted to logical coordinates so the scroll origin is taken into account before hit
  // testing.
  zPoint p = display().deviceToLogical(zPoint{x, y});
  const LayoutSegment* seg = layout_->HitTest(p.x, p.y);
  if (seg && seg->link != -1) {
    int32_t target = seg->link;
    // The frame may replace this view while it shows a message: only
    // touch it again when it is still the frame's view.
    HelpFrame* frame = frame_;
    frame->GoToTopic(target);
    if (frame->View() == this) onMouseMove(x, y);
  }
  return 0;
}

int PageView::onMouseMove(int x, int y) {
  if (!layout_) return 0;
  zPoint p = display().deviceToLogical(zPoint{x, y});
  const LayoutSegment* seg = layout_->HitTest(p.x, p.y);
  bool overLink = seg && seg->link != -1;
  // The cursor changes only on crossing a link's edge; linkCursorShown_ remembers which shape is
  // on.
  if (overLink && !linkCursorShown_) {
    SetLinkCursor(true);
    linkCursorShown_ = 1;
  } else if (!overLink && linkCursorShown_) {
    SetLinkCursor(false);
    linkCursorShown_ = 0;
  }
  return 0;
}

int PageView::ScrollToPosition() {
  if (!layout_) return 0;
  Pull();
  LayoutRecords records(*layout_);
  Push(::ScrollToPosition(state_, records));
  return 0;
}

int PageView::ScrollPage() {
  if (!layout_) return 0;
  Pull();
  LayoutRecords records(*layout_);
  Push(::ScrollPage(state_, records));
  return 0;
}

int PageView::ScrollKey(unsigned long keysym) {
  if (!layout_) return 0;
  Pull();
  LayoutRecords records(*layout_);
  bool handled = false;
  // A key the scroll arithmetic does not handle leaves the scroller and contents untouched.
  int32_t d = ::ScrollKey(state_, records, keysym, &handled);
  if (handled) Push(d);
  return 0;
}

// Every event that sets a new position goes through ScrollToPosition, which reads it from the
// scroller; only the page event uses the paging step.
int PageScroller::onLine() { return view_.ScrollToPosition(); }
int PageScroller::onPage() { return view_.ScrollPage(); }
int PageScroller::onTop() { return view_.ScrollToPosition(); }
int PageScroller::onBottom() { return view_.ScrollToPosition(); }
int PageScroller::onThumbPosition() { return view_.ScrollToPosition(); }
int PageScroller::onThumbTrack() { return view_.ScrollToPosition(); }
int PageScroller::onKey(unsigned long keysym) { return view_.ScrollKey(keysym); }
