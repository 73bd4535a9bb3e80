#pragma once

// Filter that prepares plain text for PostScript strings: a "\" before
// every parenthesis, lines longer than 80 characters broken at a blank or
// a tab.
// escapeParens of a whole line, the escaper's named operation in its plain
// form, stays beside the piece by piece form that the filter uses.

#include <string>
#include <string_view>

/// Input is taken 1022 characters at a time; a longer line comes in pieces.
inline constexpr std::size_t kEscapePieceChars = 1022;

/// The line with "\" inserted before each "(" and ")". Backslashes stay
/// single, but for one: an odd run of them right before a parenthesis gets
/// one more, so that the inserted "\" escapes the parenthesis and not
/// the other way round (else "\)" in the text would end the string).
/// `escapedBefore` says that the text before the line, a piece of the same
/// line, ends with a "\" that escapes the line's first character; it is
/// set to say the same of the text after this one.
std::string escapeParens(std::string_view line, bool& escapedBefore);
std::string escapeParens(std::string_view line);

/// The escaped line as written: while the rest is longer than 80 characters
/// (line feed counted) it is cut at the last blank or tab at positions 77
/// down to 1, else at 72 (71 when 72 would part a "\" from the character
/// it escapes). A blank at the start of a cut piece and a blank at the
/// break are dropped; a tab at the break begins the next piece.
std::string wrapOutput(std::string_view escaped, bool escapedBefore = false);

/// The line loop from fd `in` to fd `out`. Returns the exit status: 0 at the
/// end of the input, 1 after a read or write failure (reported on fd 2).
int escapeFilter(int in, int out);
