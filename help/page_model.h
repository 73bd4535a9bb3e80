#pragma once

// The page model of a topic: its paragraphs as text blocks with style runs,
// and cursors and spans over them. TextSpan's SpanText and SetLength stay
// although the layout does not call them: they are named operations of the
// span.

#include <array>
#include <cstdint>
#include <vector>

#include "help/font_cache.h"
#include "help/page_growable_array.h"

// A stretch of a paragraph in one font, colour, link target and image value.
struct StyleRun {
  int32_t font = 0;    // FontCache index
  int32_t color = 0;   // ColorList index
  int32_t link = -1;   // topic id; -1 not a link
  int32_t image = -1;  // image alignment of an inline image; -1 text
  int32_t start = -1;  // first character
  int32_t end = -1;    // just after the last character
};

// One paragraph of a page. `text` is the topic's own buffer, not a copy: the
// block is valid only while that topic exists.
struct TextBlock {
  char* text = nullptr;
  int32_t length = 0;
  std::array<int32_t, 8> attributes{};
  GrowableArray<StyleRun> runs{15};
  int32_t runCount = 0;
};

// The style in force at one character position.
struct TextStyle {
  int32_t bold = 0;
  int32_t italic = 0;
  int32_t underline = 0;
  int32_t link = -1;
  int32_t face = 0;
  int32_t size = 12;
  int32_t color = 0;
  int32_t image = -1;
  int32_t position = 0;
  int32_t next = 0;
};

// One tag's contribution to one property; start inclusive, end exclusive.
struct StyleEntry {
  int32_t start = 0;
  int32_t end = 0;
  int32_t value = 0;
};

enum StyleListIndex { kListBold, kListItalic, kListUnderline, kListSize, kListColor, kListFace, kListLink, kListImage };
// Eight lists, each in the order in which the tags are stored in the file.
using StyleLists = std::array<std::vector<StyleEntry>, 8>;

// A tag as the page model takes it; the file's unsigned words are read as
// signed 32-bit values.
struct TagValues {
  int32_t start = 0;
  int32_t end = 0;
  int32_t type = 0;
  int32_t value = 0;
};

// Adds the entries of one (already clipped) tag to the lists by its type.
void AddTagEntries(StyleTables& tables, StyleLists& lists, const TagValues& tag);

// Space or tab; nothing else is a blank.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The style at `position` by walking each list from its first entry.
TextStyle StyleAt(StyleTables& tables, const StyleLists& lists, int32_t position);

// Gives the same answers as StyleAt for positions asked in increasing order,
// but remembers per list the first entry not yet passed over, so a paragraph
// costs O(entries + runs) instead of O(entries x runs).
class StyleWalker {
 public:
  explicit StyleWalker(const StyleLists& lists) : lists_(lists) {}
  TextStyle At(StyleTables& tables, int32_t position);

 private:
  const StyleLists& lists_;
  std::array<std::size_t, 8> first_{};
  int32_t last_ = INT32_MIN;
};

void BuildStyleRuns(StyleTables& tables, TextBlock& block, const StyleLists& lists);

// One paragraph of a topic as the page model takes it: the text buffer of
// the topic (at least length + 1 bytes, or null when length is 0), its
// attribute words and its tags in stored order.
struct ParagraphSource {
  char* text = nullptr;
  int32_t length = 0;
  std::array<int32_t, 8> attributes{};
  std::vector<TagValues> tags;
};

// Builds one block: copies the attributes, seeds the default font, takes
// the text (line feeds become spaces in the topic's buffer), files the tags
// into style lists and cuts the text into runs.
void BuildTextBlock(StyleTables& tables, TextBlock& block, ParagraphSource& paragraph);

class HelpTopic;

// The formatted form of one topic: one block per paragraph.
class PageModel {
 public:
  explicit PageModel(StyleTables& tables = ProgramStyleTables());
  ~PageModel();
  PageModel(const PageModel& other);
  PageModel& operator=(const PageModel& other);

  // Rebuilds the model from a topic; a null topic gives an empty page.
  void BuildPageModel(HelpTopic* topic);
  void BuildFromParagraphs(std::vector<ParagraphSource>& paragraphs);

  int32_t count() const { return count_; }
  // Goes up with every build, so that a layout can tell it is out of date.
  uint32_t generation() const { return generation_; }
  TextBlock& Block(int32_t i) { return blocks_.At(i); }
  // Read access that never grows: null outside the slots.
  const TextBlock* BlockAt(int32_t i) const { return blocks_.Find(i); }
  StyleTables& Tables() const { return *tables_; }

 private:
  void CopyBlocksFrom(const PageModel& other);

  StyleTables* tables_;
  GrowableArray<TextBlock> blocks_{100};
  int32_t count_ = 0;
  uint32_t generation_ = 0;
};

class TextSpan;

// A position in a page model. Any out-of-range paragraph or offset makes the
// cursor invalid (paragraph and offset -1); an invalid cursor is at its end,
// reads no text and does not move.
class TextCursor {
 public:
  TextCursor() = default;
  TextCursor(const PageModel* model, int32_t paragraph, int32_t offset);

  bool Valid() const { return model_ != nullptr && paragraph_ >= 0 && offset_ >= 0; }
  const PageModel* model() const { return model_; }
  int32_t paragraph() const { return paragraph_; }
  int32_t Offset() const { return offset_; }
  int32_t Length() const;

  bool AtEnd() const;
  bool AtBlank() const;
  TextCursor& Advance(int64_t n);
  const char* TextAt() const;
  char* CopyText(char* buffer, int32_t size) const;
  TextSpan NextWord() const;
  int32_t BackWord();
  const StyleRun* RunAt() const;
  // The character at `offset` of this cursor's paragraph; NUL outside it.
  char CharAt(int32_t offset) const;
  void SetOffset(int32_t offset);

 private:
  const TextBlock* Block() const;

  const PageModel* model_ = nullptr;
  int32_t paragraph_ = -1;
  int32_t offset_ = -1;
};

// A stretch of one paragraph.
class TextSpan {
 public:
  TextSpan() = default;
  TextSpan(const PageModel* model, int32_t paragraph, int32_t offset, int32_t length)
      : cursor_(model, paragraph, offset), length_(length) {}
  const TextCursor& cursor() const { return cursor_; }
  int32_t Offset() const { return cursor_.Offset(); }
  int32_t Length() const { return length_; }
  void SetLength(int32_t n) {
    if (n >= 0) length_ = n;
  }
  char* SpanText(char* buffer, int32_t size) const;

 private:
  TextCursor cursor_;
  int32_t length_ = 0;
};

// Where BackWord moves from offset `o` in `text`: to the first character of
// the word before o (0 stays 0).
int32_t BackWordFrom(const char* text, int32_t o);
// BackWordFrom(text, o) when that is `floor` or later, else `floor`; the
// walk goes no further back than `floor` (0 <= floor), so a caller that
// only looks behind a piece of a long word pays for the piece alone.
int32_t BackWordFrom(const char* text, int32_t o, int32_t floor);
