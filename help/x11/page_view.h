#pragma once

// The pane below the button bar that shows the current topic: it owns the
// topic's layout, lays the page out again when its width changes or a new
// page model arrives, paints it, follows links on a click of button 1 and
// shows the link cursor over links. Its scroller scrolls by records.
// Refresh stays although nothing calls it: it is one of the view's named
// operations.

#include <X11/Xlib.h>

#include <memory>

#include "help/layout_page.h"
#include "help/page_view_scroll.h"
#include "winframe/bitmap.h"
#include "winframe/scroller.h"
#include "winframe/window.h"

class HelpFrame;
class PageView;

class PageScroller : public zScroller {
 public:
  PageScroller(zPane* pane, PageView& view) : zScroller(pane), view_(view) {}
  int onLine() override;
  int onPage() override;
  int onTop() override;
  int onBottom() override;
  int onThumbPosition() override;
  int onThumbTrack() override;
  int onKey(unsigned long keysym) override;

 private:
  PageView& view_;
};

class PageView : public zPane {
 public:
  PageView(HelpFrame* parent, PageModel* model, zLayout* layout);
  ~PageView() override;

  void SetPageModel(PageModel* model);
  int Relayout(int width, int height);
  void Refresh() {
    if (viewWidth_) Relayout(viewWidth_, viewHeight_);
  }

  int onSize(int width, int height) override;
  int onPaint() override;
  int onButtonDown(int x, int y, int button) override;
  int onMouseMove(int x, int y) override;

  // Scrolling, for the scroller: the scroll bar's state in, the step, the
  // state out and the contents moved.
  int ScrollToPosition();
  int ScrollPage();
  int ScrollKey(unsigned long keysym);

  const PageLayout* Layout() const { return layout_.get(); }

 private:
  void Pull();
  void Push(int32_t distance);
  void SetLinkCursor(bool on);
  // What the view shows, in page coordinates.
  PageRect ViewBox() const;
  // After a scroll: images that a paint left blank, because they did not
  // fit beside those on screen, are painted again once they fit.
  void RepaintSkippedImages();

  HelpFrame* frame_;
  std::unique_ptr<PageLayout> layout_;
  PageModel* model_;
  int viewWidth_ = 0;
  int viewHeight_ = 0;
  int pageHeight_ = 0;
  int linkCursorShown_ = 0;
  PageScrollState state_;
  std::unique_ptr<PageScroller> scroller_;
  std::unique_ptr<zCursor> linkCursor_;
};
