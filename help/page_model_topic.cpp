// Builds the page model from a topic loaded from a help file.
#include <algorithm>
#include <new>

#include "help/help_records.h"
#include "help/page_model.h"

namespace {

ParagraphSource TakeParagraph(TopicParagraph& p) {
  ParagraphSource s;
  s.text = p.Text();
  // The reader keeps length + 1 bytes; never trust the length beyond them.
  std::size_t held = p.text.empty() ? 0 : p.text.size() - 1;
  s.length = static_cast<int32_t>(std::min<std::size_t>({p.length, held, INT32_MAX - 1}));
  for (int i = 0; i < 8; ++i) s.attributes[i] = static_cast<int32_t>(p.attributes[i]);
  // The topic's list holds the tags in reverse file order; taking them from
  // its front and putting each in front of the last gives the stored order.
  while (!p.tags.empty()) {
    const TagRecord& t = p.tags.front();
    s.tags.push_back(TagValues{static_cast<int32_t>(t.start), static_cast<int32_t>(t.end),
                               static_cast<int32_t>(t.type), static_cast<int32_t>(t.value)});
    p.tags.pop_front();
  }
  std::reverse(s.tags.begin(), s.tags.end());
  return s;
}

}  // namespace

void PageModel::BuildPageModel(HelpTopic* topic) {
  std::vector<ParagraphSource> paragraphs;
  if (topic) {
    // When memory runs out, the page holds the paragraphs taken before.
    try {
      for (int32_t i = 0; i < topic->ParagraphCount(); ++i) {
        TopicParagraph* p = topic->Paragraph(i);
        paragraphs.push_back(p ? TakeParagraph(*p) : ParagraphSource());
      }
    } catch (const std::bad_alloc&) {
    }
  }
  BuildFromParagraphs(paragraphs);
}
