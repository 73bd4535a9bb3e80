/*
 * Pure string helpers for choosing X core fonts. They map face names to one of three XLFD
 * families, build XLFD patterns, read the pixel-size field and pick the nearest size, and derive
 * an average character width. No X calls are made, so each result depends only on the arguments.
 */
#include "winframe/font_names.h"

#include <cstdlib>

#include "common/numbers.h"

std::string xFamilyForFace(const std::string& face) {
  if (face == "Times New Roman" || face == "Times" || face == "Tms Rmn") return "times";
  if (face == "Arial" || face == "Helv" || face == "Helvetica" || face == "MS Sans Serif") return "helvetica";
  return "courier";
}

std::string xlfdPattern(const std::string& family, int pixelSize, bool bold, const char* slant) {
  // A size of 0 or less becomes "*". For example, ("helvetica", 12, true, "r") gives
  // "-*-helvetica-bold-r-normal--12-*-*-*-*-*-iso8859-1".
  std::string size = pixelSize > 0 ? std::to_string(pixelSize) : "*";
  return "-*-" + family + "-" + (bold ? "bold" : "medium") + "-" + slant + "-normal--" + size +
         "-*-*-*-*-*-iso8859-1";
}

int xlfdPixelSize(const std::string& name) {
  // -foundry-family-weight-slant-setwidth-addstyle-PIXELS-...
  size_t pos = 0;
  // Stops just past the seventh dash, the start of the pixel field. In
  // "-adobe-helvetica-medium-r-normal--12-..." the seventh dash is the one before "12".
  for (int dashes = 0; dashes < 7; ++dashes) {
    pos = name.find('-', pos);
    if (pos == std::string::npos) return -1;
    ++pos;
  }
  LeadingNumber n = readLeadingNumber(name.c_str() + pos);
  // The number read there must have digits and be followed by a dash, so "*" or a truncated name
  // gives -1.
  if (!n.digits || name[pos + n.end] != '-') return -1;
  return static_cast<int>(n.value);
}

std::string nearestXlfd(const std::vector<std::string>& names, int pixels) {
  std::string best;
  int bestDiff = -1;
  int bestSize = 0;
  for (const std::string& n : names) {
    int size = xlfdPixelSize(n);
    // Names with size 0 or -1 are skipped.
    if (size <= 0) continue;
    int diff = std::abs(size - pixels);
    // A tie keeps the smaller size: asking for 13 between 12 and 14 picks 12.
    if (bestDiff < 0 || diff < bestDiff || (diff == bestDiff && size < bestSize)) {
      best = n;
      bestDiff = diff;
      bestSize = size;
    }
  }
  return best;
}

int averageCharWidth(long averageWidthProperty, const std::vector<int>& printableWidths, int fallback) {
  // The property is rounded from tenths of a pixel: 65 gives (65+5)/10 = 7.
  if (averageWidthProperty > 0) return static_cast<int>((averageWidthProperty + 5) / 10);
  long sum = 0;
  int count = 0;
  for (int w : printableWidths)
    if (w > 0) {
      sum += w;
      ++count;
    }
  if (count == 0) return fallback;
  // A rounded mean: widths 6 and 7 give (13+1)/2 = 7.
  return static_cast<int>((sum + count / 2) / count);
}
