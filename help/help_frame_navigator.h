#pragma once

// The help frame's navigation without windows: the attached help file,
// the topic on display, the history of visited topics and the state of the
// Back command. The frame (or a test) is the view that shows topics, the
// Back state and messages.

#include <cstdint>
#include <memory>

#include "help/help_file.h"
#include "help/help_records.h"
#include "help/history_stack.h"

class NavigatorView {
 public:
  virtual ~NavigatorView() = default;
  // Shows `topic` (null: an empty page) from its top.
  virtual void ShowTopic(HelpTopic* topic) = 0;
  // Enables or disables the Back button and menu item.
  virtual void SetBackEnabled(bool on) = 0;
  // A modal message box; returns when it is answered.
  virtual void ShowMessage(const char* text, const char* title) = 0;
};

class HelpNavigator {
 public:
  explicit HelpNavigator(NavigatorView& view) : view_(view) {}

  // Starts a newly opened file at its contents topic with a fresh history.
  void Attach(HelpFile* file);
  HelpFile* File() const { return file_; }

  // Shows a topic without touching the history: 1 when it is shown or was
  // shown already, 0 when it is missing ("Page Not Found").
  int DisplayTopic(int32_t id);
  // Shows a topic and pushes it on the history; 0 without a file or when
  // the topic cannot be shown.
  int GoToTopic(int32_t id);
  // Back to the previous history entry; nothing at depth 1 or less.
  void GoBack();
  int ShowContents() { return file_ ? DisplayTopic(-1) : 0; }
  void GoPrevious();
  void GoNext();

  const HistoryStack& History() const { return history_; }
  int32_t HistoryDepth() const { return history_.Depth(); }
  bool BackEnabled() const { return backEnabled_; }
  HelpTopic* Topic() const { return topic_.get(); }

 private:
  void Show(std::unique_ptr<HelpTopic> topic);
  void SetBack(bool on);

  NavigatorView& view_;
  HelpFile* file_ = nullptr;
  std::unique_ptr<HelpTopic> topic_;
  HistoryStack history_;
  bool backEnabled_ = false;
};

extern const char kPageNotFound[];  // "Page Not Found"
extern const char kMessageTitle[];  // "Message"
