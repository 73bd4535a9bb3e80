/*
 * Reads the product home as the first whitespace-delimited word of a file. For the setuid programs
 * it is accepted only when absolute and at most kMaxHomeLength characters long.
 */
#include "product_home.h"

#include <cctype>
#include <cstdio>

std::optional<std::string> readProductHome(const char* path, std::size_t maxLen) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return std::nullopt;
  std::string word;
  int c;
  while ((c = std::fgetc(f)) != EOF && std::isspace(c)) {
  }
  while (c != EOF && !std::isspace(c)) {
    // With a maxLen, a longer word is cut short: maxLen 3 turns "/opt" into "/op".
    if (maxLen == 0 || word.size() < maxLen) word.push_back(static_cast<char>(c));
    else break;
    c = std::fgetc(f);
  }
  std::fclose(f);
  if (word.empty()) return std::nullopt;
  return word;
}

bool isTrustedHome(const std::string& home) {
  return !home.empty() && home[0] == '/' && home.size() <= kMaxHomeLength;
}

std::optional<std::string> readTrustedProductHome(const char* path) {
  auto home = readProductHome(path);
  if (!home || !isTrustedHome(*home)) return std::nullopt;
  return home;
}
