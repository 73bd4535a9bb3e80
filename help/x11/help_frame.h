#pragma once

// The help viewer's one top-level window: menu bar (standalone mode only),
// button bar, page view, history and search dialog, over the navigation of
// HelpNavigator. GetHelpFile stays although the viewer does not call it: it
// is one of the frame's named operations.

#include <functional>
#include <memory>
#include <string>

#include "help/help_file.h"
#include "help/help_frame_navigator.h"
#include "help/page_model.h"
#include "winframe/bitmap.h"
#include "winframe/frame.h"

class ButtonBar;
class PageView;
class SearchDialog;
class HelpFileImages;

class HelpFrame : public zAppFrame, public NavigatorView {
 public:
  HelpFrame(zWindow* parent, zLayout* layout, int standalone, uint32_t style, const char* title);
  ~HelpFrame() override;

  /// Who opens a chosen file (the help controller).
  void SetOpenHandler(std::function<int(const std::string&)> open) { open_ = std::move(open); }

  void AttachHelpFile(HelpFile* file);
  void ShowFrame(int show);
  int GoToTopic(int32_t id);
  int DisplayTopic(int32_t id) { return navigator_.DisplayTopic(id); }
  void GoBack();
  int ShowContents() { return pageView_ ? navigator_.ShowContents() : 0; }
  void GoPrevious();
  void GoNext();
  void OpenSearchDialog();
  void CloseSearchDialog();
  void GoToSearchSelection();
  int ShowAboutBox();
  HelpFile* GetHelpFile() const { return helpFile_; }
  int IsStandalone() const { return standalone_; }

  // For the page view and the tests' trace.
  HelpFileImages* Images() const { return images_.get(); }
  PageView* View() const { return pageView_.get(); }
  SearchDialog* Search() const { return searchDialog_.get(); }

  int onCommand(int id) override;  // OnMenuCommand
  int onActivate(int active) override;
  int onFocus(int code) override;

  // NavigatorView
  void ShowTopic(HelpTopic* topic) override;
  void SetBackEnabled(bool on) override;
  void ShowMessage(const char* text, const char* title) override;

 private:
  void OpenFile();

  std::unique_ptr<ButtonBar> buttonBar_;
  std::unique_ptr<PageView> pageView_;
  HelpNavigator navigator_;
  std::unique_ptr<PageModel> pageModel_;
  HelpFile* helpFile_ = nullptr;
  std::unique_ptr<HelpFileImages> images_;
  std::unique_ptr<SearchDialog> searchDialog_;
  std::string searchText_;
  int viewShown_ = 0;
  int standalone_;
  std::function<int(const std::string&)> open_;
  std::unique_ptr<zIcon> icon_;
};

/// The application's main frame, the one HelpFrame of the process.
HelpFrame* MainFrame();

/// Counts modal loops of the viewer (message boxes, file selection, About),
/// so that client commands arriving meanwhile wait until they end.
class ModalScope {
 public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
  static bool Active();
  /// Called when the last modal loop has ended.
  static void SetOnEnd(void (*onEnd)());
};

/// Deletes a window once the current event handler has returned.
void DeleteLater(std::unique_ptr<zWindow> window);
/// Deletes the windows still waiting for that, while the display is open.
void DeletePendingWindows();
