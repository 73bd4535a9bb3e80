/*
 * Builds, swaps and tears down the help viewer's main window and its children, and keeps two
 * process-wide helpers: a counter of open modal loops and a list of windows whose deletion waits
 * for the event loop. AttachHelpFile drops the old button bar, page view, images and page model
 * and builds new ones over the file, then hands the file to the navigator, which reports back
 * through ShowTopic, SetBackEnabled and ShowMessage. Menu commands and page-view clicks reach
 * navigation only once a file is attached, because the button bar and page view exist only from
 * then on. Modal dialogs are wrapped in ModalScope, and windows closed from their own handlers go
 * through DeleteLater.
 */
#include "help/x11/help_frame.h"

#include <X11/Intrinsic.h>

#include <vector>

#include "help/button_bar_layout.h"
#include "help/help_frame_geometry.h"
#include "help/x11/button_bar.h"
#include "help/x11/help_file_images.h"
#include "help/x11/page_view.h"
#include "help/x11/resources.h"
#include "help/x11/search_dialog.h"
#include "winframe/app.h"
#include "winframe/dialog.h"
#include "winframe/file_selection.h"
#include "winframe/menu_bar.h"
#include "winframe/message_box.h"

namespace {

// Number of live ModalScope objects, with the callback to run when that number returns to zero.
int gModalDepth = 0;
void (*gModalEnd)() = nullptr;

// A function-local static, built on first use, holding windows until the pending timeout clears
// them.
std::vector<std::unique_ptr<zWindow>>& Graveyard() {
  static std::vector<std::unique_ptr<zWindow>> windows;
  return windows;
}

void Bury(XtPointer, XtIntervalId*) { Graveyard().clear(); }

}  // namespace

ModalScope::ModalScope() {
  ++gModalDepth;
}
ModalScope::~ModalScope() {
  // Runs the end callback only on the step down to zero, so nested scopes trigger it once, when
  // the outermost one ends.
  if (--gModalDepth == 0 && gModalEnd) gModalEnd();
}
bool ModalScope::Active() { return gModalDepth > 0; }
void ModalScope::SetOnEnd(void (*onEnd)()) { gModalEnd = onEnd; }

void DeleteLater(std::unique_ptr<zWindow> window) {
  if (!window) return;
  // Only the first window into an empty list schedules the zero-delay Xt timeout; later windows
  // join that pending call, so one Bury deletes them all after the current handler has returned.
  if (Graveyard().empty()) XtAppAddTimeOut(zApp::instance().context(), 0, Bury, nullptr);
  Graveyard().push_back(std::move(window));
}

// Clears at once; a timeout still pending then finds the list empty.
void DeletePendingWindows() { Graveyard().clear(); }

// Null when the application's main frame is not a HelpFrame.
HelpFrame* MainFrame() { return dynamic_cast<HelpFrame*>(zApp::instance().mainFrame()); }

HelpFrame::HelpFrame(zWindow* parent, zLayout* layout, int standalone, uint32_t style, const char* title)
    : zAppFrame(parent, layout, style, title), navigator_(*this), standalone_(standalone) {
  zApp& app = zApp::instance();
  // Only a standalone frame gets a menu bar and the About command; otherwise menuBar() is null,
  // which is why later calls test it.
  if (standalone_) {
    setMenuBar(new zMenuBar(this, kResIdMenu));
    bindCommand(kCmdAbout, [this] { return ShowAboutBox(); });
  }
  FrameGeometry g = HelpFrameGeometry(app.screenWidth(), app.screenHeight());
  moveResizeFrame(g.x, g.y, g.width, g.height);
  icon_ = std::make_unique<zIcon>(kResIdFrameIcon);
  setIcon(icon_.get());
}

// The page view goes before the images and the model it points into.
HelpFrame::~HelpFrame() {
  searchDialog_.reset();
  pageView_.reset();
  images_.reset();
  pageModel_.reset();
  buttonBar_.reset();
}

// The file must not be null: it is dereferenced when the images are built and in the trace.
void HelpFrame::AttachHelpFile(HelpFile* file) {
  searchText_.clear();
  helpFile_ = file;
  if (menuBar()) menuBar()->enableItem(kCmdBack, false);
  searchDialog_.reset();
  buttonBar_.reset();
  // The view and its layout point into the model and the images: they go first.
  pageView_.reset();
  images_.reset();
  pageModel_.reset();

  zApp& app = zApp::instance();
  const ButtonBarSizes sizes = ButtonBarSizesFor(app.screenWidth());
  buttonBar_ = std::make_unique<ButtonBar>(this, new zSideLayout(kSideTop, sizes.barHeight), 0);
  buttonBar_->show(kShowNormal);
  pageModel_ = std::make_unique<PageModel>();
  images_ = std::make_unique<HelpFileImages>(*file, app.display());
  // Built after the model and the images so that its layout can refer to both; layoutChildren then
  // sizes the new bar and view.
  pageView_ = std::make_unique<PageView>(this, pageModel_.get(), new zSideLayout(kSideFill));
  layoutChildren();
  // The new view starts hidden in the frame's bookkeeping, so the next ShowFrame(1) really shows
  // it.
  viewShown_ = 0;
  // Attached last, when model and view exist, so a ShowTopic call coming back from the navigator
  // can build the page.
  navigator_.Attach(file);
  debugTrace("lumid: attached, topic %d", file->CurrentTopicId());
}

void HelpFrame::ShowTopic(HelpTopic* topic) {
  if (!pageModel_) return;
  pageModel_->BuildPageModel(topic);
  if (pageView_) pageView_->SetPageModel(pageModel_.get());
  debugTrace("lumid: topic %d", topic ? topic->TopicId() : 0);
}

void HelpFrame::SetBackEnabled(bool on) {
  if (buttonBar_) buttonBar_->EnableBackButton(on);
  if (menuBar()) menuBar()->enableItem(kCmdBack, on);
}

void HelpFrame::ShowMessage(const char* text, const char* title) {
  ModalScope modal;
  zMessageBox(this, text, title, 0);
}

int HelpFrame::GoToTopic(int32_t id) {
  if (!pageView_) return 0;
  int r = navigator_.GoToTopic(id);
  debugTrace("lumid: history %d", navigator_.HistoryDepth());
  return r;
}

void HelpFrame::GoBack() {
  navigator_.GoBack();
  debugTrace("lumid: history %d", navigator_.HistoryDepth());
}

void HelpFrame::GoPrevious() {
  // A page view exists only after AttachHelpFile, which also set helpFile_, so the pointer is set
  // here.
  if (pageView_) GoToTopic(helpFile_->PrevTopicId());
}

void HelpFrame::GoNext() {
  if (pageView_) GoToTopic(helpFile_->NextTopicId());
}

void HelpFrame::ShowFrame(int show) {
  Widget sh = shell();
  // The window is raised even before any file is attached, as long as the shell is realized.
  if (show && sh && XtIsRealized(sh)) XRaiseWindow(XtDisplay(sh), XtWindow(sh));
  // Without a page view there is nothing to show or hide yet.
  if (!pageView_ || show == viewShown_) return;
  viewShown_ = show;
  if (!show) {
    pageView_->show(kShowHide);
    return;
  }
  pageView_->show(kShowNormal);
  pageView_->deferFocus();
  setBackgroundColour(pageView_->backgroundColour());
  debugTrace("lumid: page shown");
}

void HelpFrame::OpenSearchDialog() {
  // A second request only refocuses the open dialog instead of building another.
  if (searchDialog_) {
    searchDialog_->deferFocus();
    return;
  }
  searchDialog_ = std::make_unique<SearchDialog>(this, kResIdSearchDialog, helpFile_->Keywords(),
                                                 helpFile_->KeywordCount(), searchText_);
}

void HelpFrame::CloseSearchDialog() {
  if (!searchDialog_) return;
  // The text is kept so the next dialog starts with it; deletion is deferred so a call from the
  // dialog's own handler can return before the dialog is gone.
  searchText_ = searchDialog_->SearchText();
  searchDialog_->show(kShowHide);
  DeleteLater(std::move(searchDialog_));
  deferFocus();
}

void HelpFrame::GoToSearchSelection() {
  if (!searchDialog_) return;
  int32_t id = searchDialog_->SelectedTopic();
  // An id of zero or less means nothing was chosen: the dialog closes without moving.
  if (id > 0) GoToTopic(id);
  CloseSearchDialog();
}

int HelpFrame::ShowAboutBox() {
  zDialogFrame* about = new zDialogFrame(this, kResIdAboutBox);
  {
    // The scope ends before the dialog is queued for deletion, so the end-of-modal callback runs
    // first.
    ModalScope modal;
    about->runModal();
  }
  DeleteLater(std::unique_ptr<zWindow>(about));
  return 1;
}

void HelpFrame::OpenFile() {
  zString path;
  bool chosen;
  {
    ModalScope modal;
    chosen = zFileSelection(this, "Select File", nullptr, "Vostrel Help Files (*.vlh)", "*.vlh", &path);
  }
  debugTrace("lumid: chosen %s", chosen ? path.c_str() : "nothing");
  if (chosen && open_) open_(path);
}

int HelpFrame::onCommand(int id) {
  switch (id) {
    case kCmdOpen:
      OpenFile();
      return 1;
    case kCmdExit:
      zApp::instance().requestQuit();
      return 0;
    case kCmdPreviousPage:
      if (buttonBar_) GoPrevious();
      return 1;
    case kCmdNextPage:
      if (buttonBar_) GoNext();
      return 1;
    case kCmdBack:
      // Back is ignored while the history holds only the current topic.
      if (buttonBar_ && navigator_.HistoryDepth() > 1) GoBack();
      return 1;
    case kCmdContents:
      if (buttonBar_) ShowContents();
      return 1;
    case kCmdFindTopic:
      if (buttonBar_) OpenSearchDialog();
      return 1;
    default:
      return 0;
  }
}

int HelpFrame::onActivate(int active) {
  // Focus moves to the page only while it is shown.
  if (active && pageView_ && viewShown_) pageView_->deferFocus();
  return 0;
}

int HelpFrame::onFocus(int code) {
  if (code == kFocusIn && pageView_ && viewShown_) pageView_->deferFocus();
  return 0;
}
