#pragma once

// A strict reader of the PCL stream pclprint writes: the start sequence,
// raster rows ("ESC*b<n>W" and n bytes), a form feed after each page and
// the end sequence, nothing else. Anything unexpected makes it fail, so a
// stray byte in the output cannot pass unnoticed.

#include <cstdint>
#include <string>
#include <vector>

struct PclDocument {
  bool ok = false;
  std::string error;
  std::vector<std::vector<std::string>> pages;  // each page: its rows as written
};

inline PclDocument readPcl(const std::string& s) {
  static const std::string kBegin = "\33*t300R\33&l1E\33*p0Y\33*p0C\33*r0A";
  static const std::string kEnd = "\33*rB";
  PclDocument doc;
  if (s.compare(0, kBegin.size(), kBegin) != 0) {
    doc.error = "no start sequence";
    return doc;
  }
  std::size_t at = kBegin.size();
  std::vector<std::string> page;
  for (;;) {
    if (s.compare(at, kEnd.size(), kEnd) == 0 && at + kEnd.size() == s.size()) {
      if (!page.empty()) {
        doc.error = "rows after the last form feed";
        return doc;
      }
      doc.ok = true;
      return doc;
    }
    if (at < s.size() && s[at] == '\f') {
      doc.pages.push_back(page);
      page.clear();
      ++at;
      continue;
    }
    if (s.compare(at, 3, "\33*b") != 0) {
      doc.error = "unexpected byte at offset " + std::to_string(at);
      return doc;
    }
    at += 3;
    std::size_t digits = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == digits || at >= s.size() || s[at] != 'W' || at - digits > 4) {
      doc.error = "bad raster transfer at offset " + std::to_string(digits);
      return doc;
    }
    std::size_t n = std::stoul(s.substr(digits, at - digits));
    ++at;
    if (n > 459 || at + n > s.size()) {
      doc.error = "raster row too long at offset " + std::to_string(at);
      return doc;
    }
    page.push_back(s.substr(at, n));
    at += n;
  }
}
