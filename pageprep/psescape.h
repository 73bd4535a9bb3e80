#pragma once

// Filter that prepares plain text for PostScript strings: a "\" before
// every parenthesis, lines longer than 80 characters broken at a blank or
// a tab.

#include <string>
#include <string_view>

/// Input is taken 1022 characters at a time; a longer line comes in pieces.
inline constexpr std::size_t kEscapePieceChars = 1022;

/// The line with "\" inserted before each "(" and ")"; backslashes stay single.
std::string escapeParens(std::string_view line);

/// The escaped line as written: while the rest is longer than 80 characters
/// (line feed counted) it is cut at the last blank or tab at positions 77
/// down to 1, else at 72. A blank at the start of a cut piece and a blank
/// at the break are dropped; a tab at the break begins the next piece.
std::string wrapOutput(std::string_view escaped);

/// The line loop from fd `in` to fd `out`. Returns the exit status: 0 at the
/// end of the input, 1 after a read or write failure (reported on fd 2).
int escapeFilter(int in, int out);
