#pragma once

// Ghostscript as the independent judge of the page tools' PostScript, and a
// small runner for the tools themselves.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/test_dir.h"

namespace pageprep_test {

/// Quotes one word for /bin/sh.
inline std::string shq(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

inline std::string program(const std::string& name) { return std::string(VL_PROGRAM_DIR) + "/" + name; }

struct ToolRun {
  int status = -1;
  std::string out, err;
};

/// Runs a shell command line; stdout and stderr are kept apart.
inline ToolRun runSplit(const TestDir& dir, const std::string& cmd) {
  ToolRun r;
  std::string errFile = dir.file(".stderr");
  r.status = runCommand(cmd + " 2>" + shq(errFile), &r.out);
  r.err = readWholeFile(errFile);
  std::remove(errFile.c_str());
  return r;
}

inline const char* kGs = "gs -q -dSAFER -dBATCH -dNOPAUSE ";

/// Runs the document through the null device: exit 0 and no "Error" means
/// it is well-formed PostScript that ran to its end.
inline bool rendersCleanly(const TestDir& dir, const std::string& psFile, std::string* log = nullptr) {
  std::string out;
  int st = runCommand(std::string(kGs) + "-sDEVICE=nullpage " + shq(psFile) + " 2>&1", &out);
  if (log) *log = out;
  return st == 0 && out.find("Error") == std::string::npos;
  (void)dir;
}

/// One character as Ghostscript's text extraction saw it drawn; x and y
/// in points (y grows downwards).
struct DrawnChar {
  double x, y;
  std::string c;
};
struct TextPage {
  std::vector<DrawnChar> chars;
  std::string font;  // of the first span
  double size = 0;
  /// The characters in drawing order, a line feed where y changes.
  std::string text() const {
    std::string t;
    for (std::size_t i = 0; i < chars.size(); ++i) {
      if (i > 0 && chars[i].y != chars[i - 1].y) t += "\n";
      t += chars[i].c;
    }
    return t;
  }
};

inline std::string unescapeXml(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    std::size_t semi = s.find(';', i);
    std::string ent = s.substr(i + 1, semi - i - 1);
    if (ent == "amp") out += '&';
    else if (ent == "lt") out += '<';
    else if (ent == "gt") out += '>';
    else if (ent == "quot") out += '"';
    else if (ent == "apos") out += '\'';
    else if (ent.size() > 2 && ent[0] == '#' && ent[1] == 'x') out += static_cast<char>(std::stoi(ent.substr(2), nullptr, 16));
    else if (ent.size() > 1 && ent[0] == '#') out += static_cast<char>(std::stoi(ent.substr(1)));
    i = semi;
  }
  return out;
}

/// Pages as Ghostscript's txtwrite device reports them.
inline std::vector<TextPage> extractText(const std::string& psFile) {
  std::string out;
  runCommand(std::string(kGs) + "-sDEVICE=txtwrite -dTextFormat=1 -o - " + shq(psFile) + " 2>/dev/null", &out);
  std::vector<TextPage> pages;
  // The device writes one element per line: <page>, <span ...>, <char .../>.
  auto attr = [](const std::string& line, const std::string& name) {
    std::size_t at = line.find(" " + name + "=\"");
    if (at == std::string::npos) return std::string();
    at += name.size() + 3;
    return line.substr(at, line.find('"', at) - at);
  };
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && line.front() == ' ') line.erase(0, 1);
    if (line.rfind("<page>", 0) == 0) {
      pages.push_back({});
    } else if (pages.empty()) {
      continue;
    } else if (line.rfind("<span ", 0) == 0) {
      if (pages.back().font.empty()) {
        pages.back().font = attr(line, "font");
        pages.back().size = std::atof(attr(line, "size").c_str());
      }
    } else if (line.rfind("<char ", 0) == 0) {
      DrawnChar c{};
      std::sscanf(attr(line, "bbox").c_str(), "%lf %lf", &c.x, &c.y);
      c.c = unescapeXml(attr(line, "c"));
      pages.back().chars.push_back(c);
    }
  }
  return pages;
}

/// Number of pages Ghostscript ships.
inline int pageCount(const std::string& psFile) {
  std::string out;
  runCommand(std::string(kGs) + "-sDEVICE=bbox " + shq(psFile) + " 2>&1 | grep -c '^%%BoundingBox'", &out);
  return std::atoi(out.c_str());
}

/// The ink extent of each page in points (left, bottom, right, top), from
/// the bbox device, which honours clipping.
struct Box {
  double llx, lly, urx, ury;
};
inline std::vector<Box> inkBoxes(const std::string& psFile) {
  std::string out;
  runCommand(std::string(kGs) + "-sDEVICE=bbox " + shq(psFile) + " 2>&1", &out);
  std::vector<Box> boxes;
  const std::string tag = "%%HiResBoundingBox:";
  for (std::size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
    Box b{};
    if (std::sscanf(out.c_str() + at + tag.size(), "%lf %lf %lf %lf", &b.llx, &b.lly, &b.urx, &b.ury) == 4)
      boxes.push_back(b);
  }
  return boxes;
}

/// Renders one page to a PNG for people to look at (not compared).
inline void keepPicture(const std::string& psFile, const std::string& name) {
  std::string dir = VL_ARTIFACT_DIR;
  runCommand("mkdir -p " + shq(dir) + " && " + kGs + "-sDEVICE=pngmono -r50 -dFirstPage=1 -dLastPage=1 -o " +
             shq(dir + "/" + name + ".png") + " " + shq(psFile) + " >/dev/null 2>&1");
}

}  // namespace pageprep_test
