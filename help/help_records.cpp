/*
 * Builds paragraphs from text and gives bounds-checked access to a topic's paragraphs.
 */
#include "help/help_records.h"

TopicParagraph::TopicParagraph(const std::string& source)
    : text(source.begin(), source.end()), length(static_cast<std::uint32_t>(source.size())) {
  // An empty source still gives a one-byte text, so Text() returns a pointer, not nullptr.
  text.push_back('\0');
}

const TopicParagraph* HelpTopic::Paragraph(std::int32_t index) const {
  if (index == -1) index = 0;
  // index == paragraphCount is valid because the vector holds one extra, empty paragraph.
  if (index < 0 || index > paragraphCount) return nullptr;
  return &paragraphs[static_cast<std::size_t>(index)];
}

TopicParagraph* HelpTopic::Paragraph(std::int32_t index) {
  return const_cast<TopicParagraph*>(static_cast<const HelpTopic*>(this)->Paragraph(index));
}
