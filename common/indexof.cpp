/*
 * Naive substring search: each start position is compared with the pattern until a byte differs or
 * the pattern ends.
 */
#include "indexof.h"

int indexOf(const char* text, const char* pattern) { return indexOfN(text, pattern, 0); }

int indexOfN(const char* text, const char* pattern, int limit) {
  if (text == nullptr || pattern == nullptr || pattern[0] == '\0') return -1;
  for (int i = 0; text[i] != '\0' && (limit <= 0 || i < limit); ++i) {
    int k = 0;
    while (pattern[k] != '\0' && text[i + k] == pattern[k]) ++k;
    if (pattern[k] == '\0') return i;
  }
  return -1;
}
