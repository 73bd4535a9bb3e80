#pragma once

// The grey strip of five buttons along the top of the help frame:
// Contents, Back, Search, Prev and Next, sized by the screen width.
// DisableBackButton stays although the frame disables Back through
// EnableBackButton: it is one of the bar's named operations.

#include <memory>

#include "winframe/font.h"
#include "winframe/push_button.h"
#include "winframe/window.h"

class HelpFrame;

enum : int {
  kButtonContents = 100,
  kButtonBack = 101,
  kButtonPrev = 102,
  kButtonNext = 103,
  kButtonSearch = 104,
};

class ButtonBar : public zPane {
 public:
  ButtonBar(HelpFrame* parent, zLayout* layout, uint32_t style);
  ~ButtonBar() override;

  void EnableBackButton(bool on = true);
  void DisableBackButton() { EnableBackButton(false); }
  bool BackEnabled() const { return backEnabled_; }

  int onCommand(int id) override;  // OnButtonCommand
  int onFocus(int code) override;  // OnBarFocus
  int onPaint() override;          // OnBarPaint

 private:
  HelpFrame* frame_;
  std::unique_ptr<zFont> font_;
  zPushButton* contentsButton_ = nullptr;
  zPushButton* backButton_ = nullptr;
  zPushButton* searchButton_ = nullptr;
  zPushButton* prevButton_ = nullptr;
  zPushButton* nextButton_ = nullptr;
  bool backEnabled_ = false;
};
