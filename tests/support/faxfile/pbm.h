/*
 * Converts raw P4 bitmaps to and from rows of one byte per pixel, with eight pixels to a file
 * byte, most significant bit first, and each row padded to a whole byte. readPbm skips blanks and
 * comment lines between header fields and returns an empty Bitmap when the magic is not P4.
 */
#pragma once

// Reading and writing raw PBM (P4) bitmaps: the independent side of the
// decoder tests (netpbm makes and reads them).

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct Bitmap {
  int width = 0;
  std::vector<std::vector<std::uint8_t>> rows;  // one byte per pixel, 1 = black
};

inline Bitmap readPbm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0;
  in >> magic;
  auto skip = [&] {
    for (;;) {
      int c = in.peek();
      if (c == '#') {
        std::string line;
        std::getline(in, line);
      } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
        in.get();
      } else {
        break;
      }
    }
  };
  skip();
  in >> w;
  skip();
  in >> h;
  // The single blank after the height ends the header, and the raster begins right after it.
  in.get();
  Bitmap b;
  if (magic != "P4") return b;
  b.width = w;
  // A width of 10 gives a stride of 2.
  int stride = (w + 7) / 8;
  std::vector<char> line(static_cast<std::size_t>(stride));
  // A short file ends the loop early, so there may be fewer rows than the header's height.
  for (int y = 0; y < h && in.read(line.data(), stride); ++y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) row[static_cast<std::size_t>(x)] = (line[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
    b.rows.push_back(row);
  }
  return b;
}

inline void writePbm(const std::string& path, const Bitmap& b) {
  std::ofstream out(path, std::ios::binary);
  out << "P4\n" << b.width << " " << b.rows.size() << "\n";
  int stride = (b.width + 7) / 8;
  for (const auto& row : b.rows) {
    std::string line(static_cast<std::size_t>(stride), '\0');
    for (int x = 0; x < b.width && x < static_cast<int>(row.size()); ++x)
      if (row[static_cast<std::size_t>(x)]) line[static_cast<std::size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    out << line;
  }
}
