#pragma once

// Decisions of the cover page filler over one template line: which field
// it holds, how the value is made safe for a PostScript string, and how the
// line is rebuilt around it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ps_scanner.h"

struct CoverField {
  const char* name;    // searched for anywhere in a template line
  const char* envVar;  // where the value comes from, or nullptr
};

inline constexpr int kCoverFieldCount = 9;
inline constexpr int kFieldPages = 6;
inline constexpr int kFieldFont = 7;
inline constexpr int kFieldMerge = 8;

/// RECIPIENT, TO_FAX, FROM_FAX, FROM_VOICE, SENDER, DATE, PAGES,
/// VostrelFaxFont, @MERGE, in the order they are searched for.
extern const CoverField kCoverFields[kCoverFieldCount];

/// What the lines before the current one set for it: the font line's
/// width and show operator, and where the PostScript scanner stands at
/// the start of the current line.
struct CoverState {
  bool wpMode = false;  // template's second line begins with "/wpdict"
  int charWidth = 108;
  std::string showOp;
  PsScanner atLineStart;  // fed every line as it is written
};

struct FieldHit {
  int field;
  int pos;  // where its name begins in the line
};

/// The first field, in table order, whose name occurs in `line`.
std::optional<FieldHit> findField(const std::string& line);

/// The text made safe to stand inside "(...)": a "\" and the character after
/// it are kept as a pair, a lone "(" or ")" gets a "\" in front, and a lone
/// "\" at the end is doubled, and line feeds, carriage returns and form
/// feeds become "\n", "\r" and "\f". Text already escaped by psescape is
/// unchanged.
std::string psStringSafe(std::string_view text);

/// Value of fields 0 to 7 as it is filled in: empty or unset is "Undefined".
std::string fieldValueOrUndefined(const char* value);

/// The PAGES value: the page count formatted "%3d", plus one without a body.
std::string pagesValue(int pageCount, bool noBody);

/// Merges `field`, found at `pos`, into `line`. `value` is asked only when
/// the line can take it: it needs a "(", a later ")", the part of the line
/// kept in front of the value must leave a string open (scanned from where
/// `state.atLineStart` stands), and the font line
/// needs at least one character between the parentheses; otherwise the
/// line stays as it is and false is returned. The font line sets the
/// character width and show operator in `state` before it is merged itself.
bool mergeField(std::string& line, const FieldHit& hit, const std::function<std::string()>& value, CoverState& state);
