// What each tag type of a help file does to the characters it covers.
#include "help/page_model.h"

namespace {

// One row says which style entries a tag type adds.
struct TagRule {
  int32_t type;
  const char* face;  // null: no face entry
  int32_t size;      // 0: no size entry
  bool bold;
  bool italic;
  bool underline;
  bool linkBlue;  // a link: blue colour entry and the tag's value as target
  bool image;     // the tag's value as image value
};

const char kTimes[] = "Times New Roman";
const char kCourier[] = "Courier New";

// A type without a row adds nothing, so its characters keep the plain style.
constexpr TagRule kRules[] = {
    {1, nullptr, 12, false, false, true, true, false},
    {3, nullptr, 0, true, false, false, false, false},
    {4, kTimes, 0, false, true, false, false, false},
    {6, kCourier, 0, false, false, false, false, false},
    {7, kTimes, 0, false, true, false, false, false},
    {8, kTimes, 22, true, false, false, false, false},
    {9, kTimes, 18, true, false, false, false, false},
    {10, kTimes, 16, false, true, false, false, false},
    {11, "Modern", 0, true, false, false, false, false},
    {12, kTimes, 0, false, true, false, false, false},
    {13, kTimes, 0, true, false, false, false, false},
    {14, nullptr, 0, false, true, false, false, false},
    {15, nullptr, 0, false, false, false, false, true},
    {19, "Arial", 0, true, false, false, false, false},
    {22, kCourier, 0, true, false, false, false, false},
    {26, kCourier, 12, true, false, false, false, false},
    {27, nullptr, 0, false, true, false, false, false},
    {29, nullptr, 0, false, false, true, false, false},
    {32, kCourier, 12, false, false, false, false, false},
};

}  // namespace

void AddTagEntries(StyleTables& tables, StyleLists& lists, const TagValues& tag) {
  const TagRule* rule = nullptr;
  for (const TagRule& r : kRules) {
    // The scan keeps the last matching row.
    if (r.type == tag.type) rule = &r;
  }
  if (!rule) return;
  // A link tag with target -1 adds no entry at all, not even its size or underline.
  if (rule->linkBlue && tag.value == -1) return;
  // Every entry spans the tag's own start and end, and is appended, so each list stays in tag
  // order.
  auto add = [&](int list, int32_t value) { lists[list].push_back(StyleEntry{tag.start, tag.end, value}); };
  if (rule->face) add(kListFace, tables.FaceIndex(rule->face));
  if (rule->size) add(kListSize, rule->size);
  // The value 0 is unused, because TakeEntry sets the flag to 1.
  if (rule->bold) add(kListBold, 0);
  if (rule->italic) add(kListItalic, 0);
  if (rule->underline) add(kListUnderline, 0);
  // A link puts its blue colour and its target into two separate lists; type 1 with value 42 adds
  // size 12, underline, the blue colour index and link 42.
  if (rule->linkBlue) {
    add(kListColor, tables.ColorIndex(kLinkBlue));
    add(kListLink, tag.value);
  }
  if (rule->image) add(kListImage, tag.value);
}
