#pragma once

// The printer's side of pclprint worked out by the test from pixels, to be
// compared with what the program writes: rows trimmed after their last
// black byte, stretched from 8 to 10 pixels per byte (pixels 2 and 5 twice,
// each output byte after the first starting with the last pixel of the one
// before), every 31st row dropped and rows written 1 to 3 times.

#include <cstdint>
#include <string>
#include <vector>

using PixelRow = std::vector<std::uint8_t>;  // one byte per pixel, 1 = black

/// The bytes pclprint sends for one row of pixels (before the ESC*b header).
inline std::string referenceRowBytes(const PixelRow& pixels, bool noScale) {
  std::vector<std::uint8_t> bytes(320, 0);
  for (std::size_t x = 0; x < pixels.size() && x < 2560; ++x)
    if (pixels[x]) bytes[x / 8] = static_cast<std::uint8_t>(bytes[x / 8] | (0x80 >> (x % 8)));
  std::size_t last = 319;
  while (last > 0 && bytes[last] == 0) --last;
  std::string out;
  if (noScale) {
    out.assign(bytes.begin(), bytes.begin() + static_cast<long>(last) + 1);
  } else {
    std::vector<int> px;
    for (std::size_t i = 0; i <= last; ++i)
      for (int b = 0; b < 8; ++b) {
        int p = (bytes[i] >> (7 - b)) & 1;
        px.push_back(p);
        if (b == 2 || b == 5) px.push_back(p);
      }
    // First output byte: 8 pixels; later ones: the previous byte's last
    // pixel again, then 7 new ones. A byte is always begun after one is full.
    std::size_t at = 0;
    bool first = true;
    for (;;) {
      int slots = first ? 8 : 7;
      int v = first ? 0 : px[at - 1];
      int used = first ? 0 : 1;
      while (slots > 0 && at < px.size()) {
        v = v * 2 + px[at++];
        ++used;
        --slots;
      }
      out += static_cast<char>(v << (8 - used));
      first = false;
      if (slots > 0) break;  // partly filled: the row ends here
      if (at == px.size()) {
        out += static_cast<char>(px[at - 1] << 7);
        break;
      }
    }
  }
  out += '\0';
  return out;
}

/// The rows of the whole document as pclprint writes them, page by page.
inline std::vector<std::vector<std::string>> referencePages(const std::vector<std::vector<PixelRow>>& decodedPages,
                                                            bool noScale, bool standard) {
  std::vector<std::vector<std::string>> pages;
  int rowCount = 0;
  bool alternate = false;
  for (const auto& rows : decodedPages) {
    std::vector<std::string> page;
    for (const PixelRow& row : rows) {
      if (rowCount == 30) {
        rowCount = 0;
        continue;
      }
      ++rowCount;
      std::string bytes = referenceRowBytes(row, noScale);
      int copies = 1 + (standard ? 1 : 0);
      if (!noScale) {
        if (alternate) ++copies;
        alternate = !alternate;
      }
      for (int i = 0; i < copies; ++i) page.push_back(bytes);
    }
    pages.push_back(page);
  }
  return pages;
}
