#pragma once

// The wrap that txt2ps and psescape both apply to long lines; they differ
// only in the length, the characters they break at and whether a piece's
// leading blank is kept.

#include <string>
#include <string_view>

struct WrapRule {
  std::size_t limit;              // lines longer than this are cut (at least 8)
  std::string_view breakChars;    // the characters a cut may fall at
  bool dropLeadingBlank = false;  // a blank at the start of a cut piece goes
  bool keepEscapes = false;       // text of a PostScript string: never cut a "\" from its character
};

/// Whether the character at `at` of `text` is escaped: an odd run of "\"
/// stands right before it, counting a "\" before the text that escapes the
/// text's first character (`escapedBefore`).
bool escapedAt(std::string_view text, std::size_t at, bool escapedBefore);

/// While the rest is longer than `limit`, it is cut at the last break
/// character at positions limit-3 down to 1, else at limit-8, and a line
/// feed ends the piece. A blank at the break is dropped; any other break
/// character begins the next piece. With `keepEscapes`, a break character
/// escaped by a "\" is no break, a cut at limit-8 that would end a piece
/// with the "\" escaping the next character falls one earlier, and a
/// leading blank so escaped stays; `escapedBefore` says that the text
/// before `rest` ends with such a "\".
std::string wrapAtBlanks(std::string_view rest, const WrapRule& rule, bool escapedBefore = false);
