#pragma once

// Ties the viewer together: owns the one HelpFrame and the HelpFile it
// shows, and remembers the path of that file. IsFileGood and FocusFrame stay
// although the viewer does not call them: they are named operations of the
// controller.

#include <memory>
#include <string>

#include "help/help_file.h"

class HelpFrame;

class HelpController {
 public:
  explicit HelpController(int standalone);
  ~HelpController();
  HelpController(const HelpController&) = delete;
  HelpController& operator=(const HelpController&) = delete;

  /// 1 when a new file was opened; for the path of the file shown, the
  /// result of going to its contents topic; 0 otherwise (nothing changes).
  int OpenHelpFile(const std::string& path);
  int JumpToNumber(int32_t n);
  int JumpToName(const std::string& name);
  int IsFileGood() const { return helpFile_ ? helpFile_->IsGood() : 1; }
  void Show(int mode);
  void FocusFrame();
  HelpFrame* Frame() const { return frame_; }

 private:
  HelpFrame* frame_;
  std::string fileName_;
  std::unique_ptr<HelpFile> helpFile_;
};
