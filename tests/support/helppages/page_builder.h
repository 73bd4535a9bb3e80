#pragma once

// Builds page models from paragraphs written in tests: texts, attribute
// words and tags in stored order. The builder owns the text buffers, as a
// help topic would.

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "help/layout_page.h"
#include "help/page_model.h"


struct TestParagraph {
  std::string text;
  std::vector<TagValues> tags;  // stored order
  std::vector<ParagraphWord> attributes;
};

class PageBuilder {
 public:
  // Builds `model` from `paragraphs`; the texts stay alive in the builder.
  void Build(PageModel& model, const std::vector<TestParagraph>& paragraphs) {
    std::vector<ParagraphSource> sources;
    for (const TestParagraph& p : paragraphs) {
      ParagraphSource s;
      buffers_.emplace_back(p.text.begin(), p.text.end());
      buffers_.back().push_back('\0');
      s.text = p.text.empty() ? nullptr : buffers_.back().data();
      s.length = static_cast<int32_t>(p.text.size());
      for (ParagraphWord a : p.attributes) s.attributes[a] = 1;
      s.tags = p.tags;
      sources.push_back(std::move(s));
    }
    model.BuildFromParagraphs(sources);
  }

 private:
  std::deque<std::vector<char>> buffers_;
};

inline TagValues Tag(int32_t type, int32_t start, int32_t end, int32_t value = 0) {
  return TagValues{start, end, type, value};
}
