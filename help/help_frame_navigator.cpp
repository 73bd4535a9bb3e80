/*
 * Drives a NavigatorView from a HelpFile: DisplayTopic loads and shows a topic, GoToTopic also
 * records it in the history, GoBack pops the history, and SetBack keeps backEnabled_ and the
 * view's Back control in step.
 */
#include "help/help_frame_navigator.h"

const char kPageNotFound[] = "Page Not Found";
const char kMessageTitle[] = "Message";

void HelpNavigator::SetBack(bool on) {
  backEnabled_ = on;
  view_.SetBackEnabled(on);
}

void HelpNavigator::Show(std::unique_ptr<HelpTopic> topic) {
  // The page is built from the new topic before the old one goes, so that
  // nothing ever points at a deleted topic's text.
  view_.ShowTopic(topic.get());
  topic_ = std::move(topic);
}

void HelpNavigator::Attach(HelpFile* file) {
  file_ = file;
  SetBack(false);
  history_.Clear();
  Show(file_ ? file_->LoadTopic(-1) : nullptr);
  // -1 is the bottom entry, so the depth here is 1 and Back stays off.
  history_.Push(-1);
}

int HelpNavigator::DisplayTopic(int32_t id) {
  if (!file_) return 0;
  if (topic_ && id == file_->CurrentTopicId()) return 1;
  std::unique_ptr<HelpTopic> loaded;
  if (id == -1) {
    int32_t before = file_->CurrentTopicId();
    loaded = file_->LoadTopic(-1);
    // If loading the contents left the current topic unchanged, the page already shows it, so the
    // new copy is dropped and nothing is redrawn.
    if (loaded && topic_ && file_->CurrentTopicId() == before) return 1;
  } else {
    loaded = file_->LoadTopic(id);
  }
  if (!loaded) {
    view_.ShowMessage(kPageNotFound, kMessageTitle);
    return 0;
  }
  Show(std::move(loaded));
  return 1;
}

int HelpNavigator::GoToTopic(int32_t id) {
  if (!file_ || !DisplayTopic(id)) return 0;
  history_.Push(id);
  if (history_.Depth() > 1) SetBack(true);
  return 1;
}

void HelpNavigator::GoBack() {
  if (!file_ || history_.Depth() <= 1) return;
  // The entry is popped before the display, so the history is one shorter even when that topic
  // cannot be loaded.
  history_.Pop();
  DisplayTopic(history_.Peek());
  if (history_.Depth() <= 1) SetBack(false);
}

void HelpNavigator::GoPrevious() {
  if (file_) GoToTopic(file_->PrevTopicId());
}

void HelpNavigator::GoNext() {
  if (file_) GoToTopic(file_->NextTopicId());
}
