/*
 * Runs the modeless keyword search dialog: the edit line's text filters the keyword list through
 * FilterKeywordIndices, and the matches fill the list box in order. filtered_ keeps the same
 * entries in the same order, so a list row maps straight to a topic. Going to a topic and closing
 * both go through the owning HelpFrame.
 */
#include "help/x11/search_dialog.h"

#include <Xm/Xm.h>

#include "help/search_dialog_filter.h"
#include "help/x11/help_frame.h"
#include "winframe/app.h"

// keywordList_ is kept as a reference, so the caller's vector must outlive the dialog.
SearchDialog::SearchDialog(HelpFrame* parent, unsigned resourceId, const std::vector<KeywordEntry>& keywords,
                           int keywordCount, const std::string& initialText)
    : zDialogFrame(parent, resourceId),
      frame_(parent),
      listBox_(listBox(22)),
      editField_(edit(40)),
      keywordList_(keywords),
      keywordCount_(keywordCount) {
  if (editField_) editField_->setText(initialText.c_str());
  // The change handler is installed only after the initial text is set, so this explicit call is
  // the one that fills the list first.
  FilterKeywords();
  if (listBox_) listBox_->setDoubleClickHandler([this] { frame_->GoToSearchSelection(); });
  if (editField_) editField_->setChangeHandler([this] { FilterKeywords(); });
  show(kShowNormal);
  // The text is selected once the dialog is up: an unrealized field
  // cannot own the selection.
  if (editField_) editField_->setSelection(0, static_cast<int>(initialText.size()));
  // The keys typed next are for the dialog (an X window manager need not
  // hand a new window the keyboard): the edit line, its first control.
  deferFocus();
}

std::string SearchDialog::SearchText() const { return editField_ ? std::string(editField_->text()) : std::string(); }

// Returns 0 with no match or an out-of-range row; with matches at keyword indices {1, 3}, row 1
// gives keywordList_[3]'s topic.
int32_t SearchDialog::SelectedTopic() const {
  if (filtered_.empty() || !listBox_) return 0;
  int i = listBox_->selectedIndex();
  if (i < 0 || i >= static_cast<int>(filtered_.size())) return 0;
  return filtered_[static_cast<size_t>(i)].topicId;
}

int SearchDialog::FilterKeywords() {
  filtered_.clear();
  std::vector<std::string> texts;
  for (int i : FilterKeywordIndices(keywordList_, keywordCount_, SearchText())) {
    filtered_.push_back(keywordList_[static_cast<size_t>(i)]);
    texts.push_back(keywordList_[static_cast<size_t>(i)].text);
  }
  if (listBox_) {
    listBox_->removeAll();
    if (!texts.empty()) {
      listBox_->add(texts);
      // Selecting the first match gives Go a target without a click.
      listBox_->select(0);
    }
  }
  debugTrace("lumid: search %d", static_cast<int>(filtered_.size()));
  return 0;
}

int SearchDialog::onCommand(int id) {
  switch (id) {
    case 1:
      frame_->GoToSearchSelection();
      return 1;
    case 2:
      frame_->CloseSearchDialog();
      return 1;
    // Empties the edit line, refilters, and puts keyboard focus back on it.
    case 23:
      if (editField_) editField_->setText("");
      FilterKeywords();
      if (editField_) XmProcessTraversal(editField_->widget(), XmTRAVERSE_CURRENT);
      return 1;
    default:
      return 0;
  }
}

int SearchDialog::onCloseQuery() {
  frame_->CloseSearchDialog();
  return 1;
}
