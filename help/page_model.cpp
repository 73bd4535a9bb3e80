/*
 * Turns paragraph sources into text blocks and reads them back. Each paragraph's tags are filed by
 * AddTagEntries into eight style lists, one per property; a StyleWalker then asks for the style at
 * rising positions, and BuildStyleRuns cuts the text into runs wherever some list changes.
 * PageModel keeps one block per paragraph in a growable array, holds the style tables acquired for
 * its whole life, and bumps its generation on every build. TextCursor and TextSpan read
 * characters, words and runs through the model, and any out-of-range position leaves them invalid
 * rather than failing.
 */
#include "help/page_model.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Gives the property of `list` the value of the entry in force.
void TakeEntry(TextStyle& s, int list, const StyleEntry& e) {
  // Bold, italic and underline become 1 whatever the entry's value; the other properties take the
  // value. The callers give each list at most one entry per position.
  switch (list) {
    case kListBold: s.bold = 1; break;
    case kListItalic: s.italic = 1; break;
    case kListUnderline: s.underline = 1; break;
    case kListSize: s.size = e.value; break;
    case kListColor: s.color = e.value; break;
    case kListFace: s.face = e.value; break;
    case kListLink: s.link = e.value; break;
    case kListImage: s.image = e.value; break;
  }
}

// -1 means no change point yet; otherwise the smaller one is kept. For example, next -1 with at 7
// gives 7, and a later at 4 gives 4.
void NoteNext(int32_t& next, int32_t at) { next = (next == -1) ? at : std::min(next, at); }

void FinishStyle(StyleTables& tables, TextStyle& s, int32_t p, int32_t next) {
  // next stays -1 only when no entry covers p or lies after it, so nothing was taken; the plain
  // values are set, with the colour as the table's black index.
  if (next == -1) {
    s.image = -1;
    s.link = -1;
    s.size = 12;
    s.face = 0;
    s.color = tables.ColorIndex(kBlack);
  }
  s.position = p;
  s.next = next;
  // Only text inside a link is coloured.
  if (s.link == -1) s.color = tables.ColorIndex(kBlack);
}

}  // namespace

// In each list, entries wholly before p are skipped. The first one starting after p only notes its
// start as a change point, and the first one covering p gives the value and notes its end. With
// bold entries [0,5) and [3,9), p=4 takes the first one and next becomes 5.
TextStyle StyleAt(StyleTables& tables, const StyleLists& lists, int32_t p) {
  TextStyle s;
  int32_t next = -1;
  for (int list = 0; list < 8; ++list) {
    for (const StyleEntry& e : lists[list]) {
      if (e.start > p) {
        NoteNext(next, e.start);
        break;
      }
      if (e.end > p) {
        NoteNext(next, e.end);
        TakeEntry(s, list, e);
        break;
      }
    }
  }
  FinishStyle(tables, s, p, next);
  return s;
}

TextStyle StyleWalker::At(StyleTables& tables, int32_t p) {
  // A position behind the last one resets every list's index, so out-of-order queries still match
  // StyleAt by walking from the start.
  if (p < last_) first_.fill(0);
  last_ = p;
  TextStyle s;
  int32_t next = -1;
  for (int list = 0; list < 8; ++list) {
    const std::vector<StyleEntry>& entries = lists_[list];
    std::size_t& i = first_[list];
    // An entry passed over at p (start <= p, end <= p) is passed over at
    // every later position too, so the walk resumes behind it.
    while (i < entries.size() && entries[i].start <= p && entries[i].end <= p) ++i;
    // An exhausted list adds neither a value nor a change point.
    if (i == entries.size()) continue;
    const StyleEntry& e = entries[i];
    if (e.start > p) {
      NoteNext(next, e.start);
    } else {
      NoteNext(next, e.end);
      TakeEntry(s, list, e);
    }
  }
  FinishStyle(tables, s, p, next);
  return s;
}

// Each run goes from p to the next change point, or to the block's end, and p moves on to that
// end. Because every change point is beyond p, the runs are contiguous and cover [0,length). For
// length 10 with bold [2,5), the runs are [0,2), [2,5) bold and [5,10); an empty block gets no
// runs.
void BuildStyleRuns(StyleTables& tables, TextBlock& block, const StyleLists& lists) {
  block.runCount = 0;
  StyleWalker walker(lists);
  int32_t p = 0;
  while (p < block.length) {
    TextStyle s = walker.At(tables, p);
    // The font comes from the style's face, size and the three flags combined into one key.
    int32_t f = tables.FontIndexForKey(MakeFontKey(s.face, s.size, s.bold, s.italic, s.underline));
    int32_t end = (s.next == -1 || s.next > block.length) ? block.length : s.next;
    block.runs.At(block.runCount) = StyleRun{f, s.color, s.link, s.image, p, end};
    ++block.runCount;
    p = end;
  }
}

void BuildTextBlock(StyleTables& tables, TextBlock& block, ParagraphSource& paragraph) {
  block.attributes = paragraph.attributes;
  tables.SeedDefaultFont();
  // A null text or a negative length gives an empty block.
  block.length = paragraph.text ? std::max<int32_t>(paragraph.length, 0) : 0;
  block.text = paragraph.text;
  if (block.text) {
    // The topic's own buffer is changed in place, and the NUL at text[length] relies on the length
    // + 1 bytes that ParagraphSource promises.
    std::replace(block.text, block.text + block.length, '\n', ' ');
    block.text[block.length] = '\0';
  }
  StyleLists lists;
  for (TagValues tag : paragraph.tags) {
    // Only tag ends are clipped to the block length before the tags are filed.
    tag.end = std::min(tag.end, block.length);
    AddTagEntries(tables, lists, tag);
  }
  // The tags are consumed, so building the same source again gives no styles.
  paragraph.tags.clear();
  BuildStyleRuns(tables, block, lists);
}

// Each PageModel, including each copy, acquires the tables once and releases them once in the
// destructor, so the counts stay balanced.
PageModel::PageModel(StyleTables& tables) : tables_(&tables) { tables_->AcquireStyleTables(); }

PageModel::~PageModel() { tables_->ReleaseStyleTables(); }

PageModel::PageModel(const PageModel& other) : tables_(other.tables_) {
  CopyBlocksFrom(other);
  tables_->AcquireStyleTables();
}

PageModel& PageModel::operator=(const PageModel& other) {
  if (this == &other) return *this;
  // The old blocks are dropped first so none of them outlive the assignment, and the old tables
  // are released before the other model's tables are taken and acquired.
  blocks_ = GrowableArray<TextBlock>(100);
  tables_->ReleaseStyleTables();
  tables_ = other.tables_;
  CopyBlocksFrom(other);
  tables_->AcquireStyleTables();
  return *this;
}

// Only blocks that the other model can find are copied; the count is taken as the other's.
void PageModel::CopyBlocksFrom(const PageModel& other) {
  for (int32_t i = 0; i < other.count_; ++i) {
    if (const TextBlock* b = other.BlockAt(i)) blocks_.At(i) = *b;
  }
  count_ = other.count_;
}

void PageModel::BuildFromParagraphs(std::vector<ParagraphSource>& paragraphs) {
  // The tables must exist before any block registers faces, colours or fonts.
  tables_->EnsureStyleTables();
  int32_t n = 0;
  // Building cannot fail on content: when memory runs out, the page ends
  // before the paragraph that could not be built.
  try {
    for (ParagraphSource& p : paragraphs) {
      BuildTextBlock(*tables_, blocks_.At(n), p);
      ++n;
    }
  } catch (const std::bad_alloc&) {
    // The block at n may be half built, so it is reset to an empty block. Blocks from an earlier,
    // longer build stay in their slots but fall outside count_.
    if (TextBlock* partial = blocks_.Find(n)) *partial = TextBlock();
  }
  count_ = n;
  ++generation_;
  // Fonts are measured once, after every block has registered its font keys.
  tables_->MeasureFonts();
}

TextCursor::TextCursor(const PageModel* model, int32_t paragraph, int32_t offset)
    : model_(model), paragraph_(paragraph), offset_(offset) {
  // A bad model or paragraph sets both fields to -1. A bad offset sets only the offset, which is
  // still enough to make the cursor invalid; an offset equal to the length is a valid end
  // position.
  if (!model_ || paragraph_ < 0 || paragraph_ >= model_->count() || !model_->BlockAt(paragraph_)) {
    paragraph_ = -1;
    offset_ = -1;
  } else if (offset_ < 0 || offset_ > model_->BlockAt(paragraph_)->length) {
    offset_ = -1;
  }
}

const TextBlock* TextCursor::Block() const {
  if (!Valid()) return nullptr;
  return model_->BlockAt(paragraph_);
}

int32_t TextCursor::Length() const {
  const TextBlock* b = Block();
  return b ? b->length : 0;
}

char TextCursor::CharAt(int32_t offset) const {
  const TextBlock* b = Block();
  if (!b || !b->text || offset < 0 || offset >= b->length) return '\0';
  return b->text[offset];
}

bool TextCursor::AtEnd() const { return !Valid() || offset_ >= Length(); }

bool TextCursor::AtBlank() const { return IsBlank(CharAt(offset_)); }

// The sum is taken in 64 bits and then clamped to [0, length], so for example offset 3 with n -10
// gives 0.
TextCursor& TextCursor::Advance(int64_t n) {
  if (!Valid()) return *this;
  int64_t o = static_cast<int64_t>(offset_) + n;
  offset_ = static_cast<int32_t>(std::clamp<int64_t>(o, 0, Length()));
  return *this;
}

void TextCursor::SetOffset(int32_t offset) {
  if (!Valid()) return;
  offset_ = std::clamp<int32_t>(offset, 0, Length());
}

const char* TextCursor::TextAt() const {
  const TextBlock* b = Block();
  if (!b || !b->text) return "";
  return b->text + offset_;
}

// At most size - 1 characters are copied and the buffer is always NUL-terminated when size > 0;
// size 4 with 10 characters left copies 3.
char* TextCursor::CopyText(char* buffer, int32_t size) const {
  if (!buffer || size <= 0) return buffer;
  int32_t n = std::min(size - 1, Valid() ? Length() - offset_ : 0);
  if (n < 0) n = 0;
  if (n > 0) std::memcpy(buffer, TextAt(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return buffer;
}

// Blanks are skipped from the offset and then non-blanks are taken. In "  ab c" from 0 this gives
// offset 2, length 2; at the end it gives an empty span at len.
TextSpan TextCursor::NextWord() const {
  if (!Valid()) return TextSpan();
  int32_t len = Length();
  int32_t s = offset_;
  while (s < len && IsBlank(CharAt(s))) ++s;
  int32_t e = s;
  while (e < len && !IsBlank(CharAt(e))) ++e;
  return TextSpan(model_, paragraph_, s, e - s);
}

// For "ab cd" with o 5, the walk passes 'd' and 'c', stops on the blank at 2 and returns 3. With o
// 2 it reaches floor 0 and returns 0.
int32_t BackWordFrom(const char* text, int32_t o, int32_t floor) {
  if (o <= floor) return floor;
  o = o - 1;
  while (o > floor && IsBlank(text[o])) --o;
  if (o == floor) return floor;  // the word before begins at floor or earlier
  while (o > floor && !IsBlank(text[o])) --o;
  if (o > floor) return o + 1;
  // The word reaches floor: it begins just after floor when that is a blank
  // (a blank at offset 0 does not count: a walk to the text's start ends
  // there).
  return floor != 0 && IsBlank(text[floor]) ? floor + 1 : floor;
}

int32_t BackWordFrom(const char* text, int32_t o) { return BackWordFrom(text, o, 0); }

// Returns how far the cursor moved back; with no block or text the offset stays put and 0 is
// returned.
int32_t TextCursor::BackWord() {
  const TextBlock* b = Block();
  if (!b || !b->text) return 0;
  int32_t o = BackWordFrom(b->text, offset_);
  int32_t moved = offset_ - o;
  offset_ = o;
  return moved;
}

// The result is null when the offset lies in no run, for example at the block's end.
const StyleRun* TextCursor::RunAt() const {
  const TextBlock* b = Block();
  if (!b) return nullptr;
  // The runs are in order and do not overlap: the last run starting at or
  // before the offset is the only candidate.
  int32_t lo = 0, hi = b->runCount - 1, found = -1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    const StyleRun* r = b->runs.Find(mid);
    if (!r) return nullptr;
    if (r->start <= offset_) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (found < 0) return nullptr;
  const StyleRun* r = b->runs.Find(found);
  return (r && offset_ < r->end) ? r : nullptr;
}

char* TextSpan::SpanText(char* buffer, int32_t size) const {
  // The buffer size is capped at length_ + 1, computed in 64 bits so that INT32_MAX cannot
  // overflow, so at most length_ characters are copied.
  int64_t limit = static_cast<int64_t>(length_) + 1;
  return cursor_.CopyText(buffer, static_cast<int32_t>(std::min<int64_t>(limit, size)));
}
