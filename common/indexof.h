#pragma once

// Substring index shared by the configuration readers, the modem reply
// classifier and several tools. Both strings are NUL-terminated; the search
// stops at the text's first NUL even inside a larger buffer.

/// Position of the first occurrence of `pattern` in `text`, or -1.
/// An empty pattern is never found.
int indexOf(const char* text, const char* pattern);

/// As indexOf, but when `limit` > 0 only start positions 0..limit-1 are
/// tried (a match may run past limit-1). A limit <= 0 tries every position.
int indexOfN(const char* text, const char* pattern, int limit);
