#pragma once

// The modeless "Search" dialog: the keywords whose text holds every word of
// the edit line, regardless of case; "&Go" or a double click goes to the
// topic of the selected keyword.

#include <string>
#include <vector>

#include "help/help_records.h"
#include "winframe/dialog.h"

class HelpFrame;

class SearchDialog : public zDialogFrame {
 public:
  SearchDialog(HelpFrame* parent, unsigned resourceId, const std::vector<KeywordEntry>& keywords, int keywordCount,
               const std::string& initialText);

  std::string SearchText() const;
  int32_t SelectedTopic() const;
  int FilterKeywords();

  int onCommand(int id) override;  // OnDialogCommand
  int onCloseQuery() override;     // OnDialogClose

 private:
  HelpFrame* frame_;
  zListBox* listBox_;
  zEditControl* editField_;
  const std::vector<KeywordEntry>& keywordList_;
  int keywordCount_;
  std::vector<KeywordEntry> filtered_;
};
