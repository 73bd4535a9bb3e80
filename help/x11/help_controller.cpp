#include "help/x11/help_controller.h"

#include <cstdio>

#include "help/x11/help_frame.h"
#include "winframe/layout.h"

HelpController::HelpController(int standalone)
    : frame_(new HelpFrame(nullptr, new zDefaultLayout, standalone, 0xCF0000, nullptr)) {
  frame_->SetOpenHandler([this](const std::string& path) { return OpenHelpFile(path); });
}

HelpController::~HelpController() {
  // The frame's views point into the file: the frame goes first.
  delete frame_;
  helpFile_.reset();
}

int HelpController::OpenHelpFile(const std::string& path) {
  if (path == fileName_) return JumpToNumber(-1);
  auto file = std::make_unique<HelpFile>(path);
  if (!file->IsGood()) return 0;
  fileName_ = path;
  // Attach the new file before the old one goes, so that nothing shown
  // still refers to a deleted file.
  frame_->AttachHelpFile(file.get());
  helpFile_ = std::move(file);
  frame_->setTitle(helpFile_->GetTitle().c_str());
  if (frame_->IsStandalone()) frame_->ShowFrame(1);
  return 1;
}

int HelpController::JumpToNumber(int32_t n) {
  if (n == -1) {
    int r = frame_->GoToTopic(-1);
    frame_->deferFocus();
    return r;
  }
  if (!helpFile_) return 0;
  char text[16];
  std::snprintf(text, sizeof text, "%d", n);
  return JumpToName(text);
}

int HelpController::JumpToName(const std::string& name) {
  if (!helpFile_) return 0;
  int r = frame_->GoToTopic(helpFile_->FindTopicByName(name));
  frame_->deferFocus();
  return r;
}

void HelpController::Show(int mode) { frame_->show(mode); }

void HelpController::FocusFrame() { frame_->deferFocus(); }
