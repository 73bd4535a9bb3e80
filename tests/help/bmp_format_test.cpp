/*
 * Tests the BMP reader and writer reached through ImageRegistry. Files are either hand-built or
 * converted by ImageMagick and Netpbm tools, and the decoded palette indices or RGB bytes are
 * compared with expected lists or with what those tools decode. readBmp hands bytes straight to
 * the registry's BMP handler, while the truncation and corruption tests go through ReadImage so
 * that format detection runs as well. Hand-written run-length streams, random streams from a fixed
 * seed, header-plan tables and mutated headers cover decoding. A round trip checks the writer
 * against both outside decoders and against the reader.
 */
#include "help/bmp_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/help/image_fixtures.h"
#include "tests/support/help/memory_stream.h"
#include "tests/support/test_dir.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Decodes a whole BMP from memory by casting the registry's second handler to BmpFormat, which
// skips ReadImage's format detection; a null result means the reader refused the file.
std::unique_ptr<DibImage> readBmp(const std::string& bytes) {
  MemoryStream s(bytes);
  BmpFormat& bmp = static_cast<BmpFormat&>(*ImageRegistry().Handlers()[1]);
  return bmp.Read(s);
}

// Reads a little-endian 32-bit value at byte offset at: bytes 0x36 0 0 0 give 54. The top byte is
// widened to 32 bits before its shift, so the result never passes through a negative int.
std::uint32_t fileU32(const std::string& f, std::size_t at) {
  return static_cast<std::uint8_t>(f[at]) | static_cast<std::uint8_t>(f[at + 1]) << 8 |
         static_cast<std::uint8_t>(f[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(f[at + 3])) << 24;
}

// Pictures with 2, 12 and 40 colours: few enough for 1, 4 and 8 bits.
PaletteColor picture(int x, int y, int colors) {
  // Two colours: black where x + y is a multiple of 3, e.g. (0, 0) and (1, 2), and white
  // elsewhere.
  if (colors == 2) return (x + y) % 3 ? PaletteColor(255, 255, 255) : PaletteColor(0, 0, 0);
  // Otherwise an index spread over the palette. With 12 colours, (1, 1) gives 20 % 12 = 8, whose
  // red is 8 * 37 = 296, which the uint8_t cast wraps to 40.
  int i = (x * 7 + y * 13) % colors;
  return PaletteColor(static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91 % 256),
                  static_cast<std::uint8_t>(i * 53 % 256));
}

// For each tool and width, a picture is written as PPM, converted to BMP by the tool and decoded
// here. The result is compared with ImageMagick's decoding of the same file and, where that
// decoding matches, with the source picture.
TEST(BmpFormat, DecodesLikeImageMagickAndNetpbm) {
  TestDir dir;
  struct Tool {
    int colors;
    std::string command;  // {in} and {out}
  } tools[] = {
      {2, std::string(kConvert) + " {in} -type bilevel BMP3:{out}"},
      {12, std::string(kConvert) + " {in} -type Palette -colors 16 BMP3:{out}"},
      {40, std::string(kConvert) + " {in} -type Palette -compress None BMP3:{out}"},
      {40, std::string(kConvert) + " {in} -type Palette -compress RLE BMP3:{out}"},
      {12, std::string(kConvert) + " {in} -type Palette -compress RLE BMP3:{out}"},
      {2, "ppmtobmp -windows -bpp=1 {in} > {out} 2>/dev/null"},
      {12, "ppmtobmp -windows -bpp=4 {in} > {out} 2>/dev/null"},
      {40, "ppmtobmp -windows -bpp=8 {in} > {out} 2>/dev/null"},
  };
  // Filled from header byte 28 (bit count) and the 32-bit compression at offset 30 of every
  // produced file. The end of the test checks it, so the test fails if the tools stop producing
  // one of the wanted kinds.
  std::set<std::pair<int, int>> kinds;  // (bits per pixel, compression) met
  // Counts RLE conversions whose ImageMagick read-back differs from the source picture; only those
  // skip the picture comparison.
  int rleUnlikePicture = 0;
  for (const auto& tool : tools)
    // ImageMagick codes a row's padding as pixels before the end-of-line
    // code at widths that are not a multiple of 4.
    for (int width : {1, 9, 32, 68, 69, 70, 71, 128, 216}) {
      // Five rows give bottom-up storage and end-of-line codes several rows to work on.
      const int height = 5;
      std::string in = dir.write("in.ppm", MakePpm(width, height, [&](int x, int y) { return picture(x, y, tool.colors); }));
      std::string cmd = tool.command;
      // Each template holds {in} and {out} once, so replacing the first match fills them; 4 and 5
      // are the placeholders' lengths.
      cmd.replace(cmd.find("{in}"), 4, in);
      cmd.replace(cmd.find("{out}"), 5, dir.file("f.bmp"));
      Oracle(cmd);
      std::string file = readWholeFile(dir.file("f.bmp"));
      SCOPED_TRACE(cmd);
      // 54 bytes are the 14-byte file header plus the 40-byte info header, which must be present
      // before bytes 28 to 33 are read below.
      ASSERT_GT(file.size(), 54u);
      kinds.insert({static_cast<std::uint8_t>(file[28]), static_cast<int>(fileU32(file, 30))});
      auto image = readBmp(file);
      ASSERT_TRUE(image);
      EXPECT_EQ(image->CurrentEntry()->Width(), width);
      EXPECT_EQ(image->CurrentEntry()->Height(), height);
      // ImageMagick's decoding of the same file as raw 8-bit RGB bytes; the reader's result must
      // equal it byte for byte.
      std::string expected = Oracle(std::string(kConvert) + " " + dir.file("f.bmp") + " -depth 8 rgb:-");
      EXPECT_EQ(Rgb(*image), expected) << "width " << width;
      // ImageMagick's reading is the oracle for its run-length files: at
      // some widths it does not read back the picture it wrote.
      const std::string picturePixels =
          PpmPixels(MakePpm(width, height, [&](int x, int y) { return picture(x, y, tool.colors); }));
      // Uncompressed files must always match the picture; RLE files must match only when
      // ImageMagick's own reading matches it, and are counted otherwise.
      if (tool.command.find("RLE") == std::string::npos || expected == picturePixels)
        EXPECT_EQ(Rgb(*image), picturePixels) << "width " << width;
      else
        ++rleUnlikePicture;
    }
  // Most of ImageMagick's run-length files read back as written.
  EXPECT_LE(rleUnlikePicture, 4);
  // 1, 4 and 8 bits uncompressed and 8-bit RLE must each have come up at least once.
  std::set<std::pair<int, int>> wanted = {{1, 0}, {4, 0}, {8, 0}, {8, 1}};
  for (auto k : wanted) EXPECT_TRUE(kinds.count(k)) << k.first << " bits, compression " << k.second;
}

// Each case is a raw stream put behind headers by MakeBmp, decoded, and compared as palette
// indices. Rows are listed from the top while a BMP stores the bottom row first. So in "run, then
// end of bitmap" the run 3, 5 fills the bottom row's first three pixels, and expected reads 0 0 0
// 0 then 5 5 5 0.
TEST(BmpFormat, RunLengthCodes) {
  struct Case {
    const char* what;
    int width, height, bpp;
    std::uint32_t compression;
    // The bytes after the headers: RLE codes for the run-length cases, packed rows where the
    // coding is raw.
    std::vector<int> data;
    std::vector<int> expected;  // rows from the top
    // Then `repeated` `times` times, then `after`: files of millions of codes.
    std::vector<int> repeated = {};
    // The number of copies of repeated placed between data and after; 0 leaves them out.
    int times = 0;
    std::vector<int> after = {};
  } cases[] = {
      {"run, then end of bitmap", 4, 2, 8, 1, {3, 5, 0, 1}, {0, 0, 0, 0, 5, 5, 5, 0}},
      {"absolute run consumes its padding byte", 4, 2, 8, 1, {0, 3, 1, 2, 3, 0, 1, 7, 0, 1}, {0, 0, 0, 0, 1, 2, 3, 7}},
      {"delta zeroes the pixels it passes", 8, 1, 8, 1, {2, 4, 0, 2, 5, 0, 1, 6}, {4, 4, 0, 0, 0, 0, 0, 6}},
      {"delta down a row", 2, 3, 8, 1, {1, 3, 0, 2, 0, 1, 1, 4}, {0, 0, 0, 4, 3, 0}},
      {"full row then end of line: the next row's start", 2, 2, 8, 1, {2, 3, 0, 0, 2, 4}, {4, 4, 3, 3}},
      {"partial row then end of line: the next row", 3, 2, 8, 1, {1, 3, 0, 0, 1, 4}, {4, 0, 0, 3, 0, 0}},
      {"empty row ended at once", 2, 3, 8, 1, {0, 0, 1, 6}, {0, 0, 6, 0, 0, 0}},
      {"end of bitmap on the bottom row", 2, 3, 8, 1, {1, 5, 0, 1, 9, 9}, {0, 0, 0, 0, 5, 0}},
      {"a run goes on across rows", 3, 2, 8, 1, {5, 2}, {2, 2, 0, 2, 2, 2}},
      {"past the top row the run is dropped", 2, 1, 8, 1, {255, 3, 1, 9}, {3, 3}},
      {"delta past the width goes on in the next row; the last pixel ends decoding", 3, 2, 8, 1,
       {0, 2, 5, 0, 2, 7, 0, 0, 1, 9}, {0, 0, 7, 0, 0, 0}},
      {"data ends inside a code", 4, 1, 8, 1, {2, 5, 3}, {5, 5, 0, 0}},
      // 8,500,000 runs of 255 after a delta past the last pixel: nothing
      // is read after the delta.
      {"a delta past the last pixel ends decoding", 2, 2, 8, 1, {0, 2, 5, 0}, {0, 0, 0, 0}, {255, 7}, 8500000,
       {0, 0, 2, 9}},
      // 8,500,000 deltas that each end in the same place, then a row.
      {"deltas that stay in place", 2, 2, 8, 1, {}, {0, 0, 4, 4}, {0, 2, 0, 0}, 8500000, {2, 4, 0, 1}},
      {"an absolute run that fills the last pixel ends decoding", 3, 2, 8, 1,
       {0, 2, 3, 0, 0, 3, 1, 2, 3, 0, 0, 0, 1, 4}, {1, 2, 3, 0, 0, 0}},
      {"data ends inside an absolute run", 4, 1, 8, 1, {0, 4, 1, 2}, {0, 0, 0, 0}},
      {"RLE4 run alternates nibbles", 5, 1, 4, 2, {5, 0xAB}, {10, 11, 10, 11, 10}},
      {"RLE4 absolute of 3: two bytes, no padding", 4, 1, 4, 2, {0, 3, 0x12, 0x30, 1, 0xF0}, {1, 2, 3, 15}},
      {"RLE4 absolute of 5: three bytes and padding", 6, 1, 4, 2, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0xF0},
       {1, 2, 3, 4, 5, 15}},
      {"4 bits with compression 3 is RLE4", 2, 1, 4, 3, {2, 0x76}, {7, 6}},
      {"8 bits with compression 3 is raw", 2, 1, 8, 3, {2, 0x76, 0, 0}, {2, 0x76}},
      {"1 bit ignores compression", 10, 1, 1, 1, {0xA5, 0xC0, 0, 0}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    std::string data(c.data.begin(), c.data.end());
    const std::string repeated(c.repeated.begin(), c.repeated.end());
    // 8,500,000 copies of the 2-byte code {255, 7} add 17,000,000 bytes behind the delta that must
    // end decoding.
    for (int i = 0; i < c.times; ++i) data += repeated;
    data.append(c.after.begin(), c.after.end());
    // Indices compares palette indices, so the grey palette's colours do not affect the result.
    // Compression is passed as given, including 3 and combinations the reader treats as raw.
    auto image = readBmp(MakeBmp(c.width, c.height, c.bpp, c.compression, GreyQuads(1 << c.bpp), data));
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(Indices(*image), c.expected) << c.what;
  }
}

// ImageMagick agrees: on full-row streams, on runs that go on into the next
// row before an end of line, and it fills what deltas and the end-of-bitmap
// code pass over with index 0.
TEST(BmpFormat, HandMadeRunLengthAgreesWithImageMagick) {
  TestDir dir;
  struct Case {
    int width, height, bpp;
    std::uint32_t compression;
    std::vector<int> data;
  } cases[] = {
      {4, 2, 8, 1, {4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 1}},
      {8, 2, 8, 1, {2, 4, 0, 2, 5, 0, 1, 6, 0, 0, 8, 3, 0, 1}},
      {6, 2, 4, 2, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0xF0, 0, 0, 6, 0x9A, 0, 0, 0, 1}},
      {5, 3, 4, 2, {5, 0xAB, 0, 0, 0, 2, 2, 1, 3, 0xCD, 0, 1}},
      // A run goes on into the next row; the end of line goes to the start
      // of the row after the line's first, whatever its runs covered.
      {2, 3, 8, 1, {3, 5, 0, 0, 2, 4, 0, 0, 1, 6, 0, 1}},
      {3, 3, 8, 1, {0, 4, 1, 2, 3, 4, 0, 0, 1, 7, 0, 0, 3, 8, 0, 1}},
      {2, 3, 8, 1, {2, 5, 2, 4, 0, 0, 1, 6, 0, 1}},
      // Two rows past the line's first, then end of line.
      {2, 3, 8, 1, {2, 5, 1, 6, 1, 7, 0, 0, 2, 4, 0, 1}},
      // A delta moves the line's start: the end of line after it too.
      {2, 3, 8, 1, {3, 5, 0, 2, 1, 0, 0, 0, 1, 9, 0, 1}},
      // The end of bitmap leaves what a run put beyond its row.
      {2, 3, 8, 1, {3, 5, 0, 0, 0, 1}},
      // A delta past the width goes on in the next row; reaching the last
      // pixel ends decoding.
      {3, 2, 8, 1, {0, 2, 5, 0, 2, 7, 0, 0, 1, 9}},
      {3, 2, 8, 1, {0, 2, 3, 0, 0, 3, 1, 2, 3, 0, 0, 0, 1, 4}},
  };
  for (const auto& c : cases) {
    // The grey palette has 2^bpp entries, so every index in these streams has a colour for both
    // decoders to show.
    std::string file = MakeBmp(c.width, c.height, c.bpp, c.compression, GreyQuads(1 << c.bpp),
                               std::string(c.data.begin(), c.data.end()));
    auto image = readBmp(file);
    ASSERT_TRUE(image);
    std::string path = dir.write("r.bmp", file);
    std::string out;
    // runCommand collects ImageMagick's raw RGB output, with stderr dropped.
    runCommand(std::string(kConvert) + " " + path + " -depth 8 rgb:- 2>/dev/null", &out);
    EXPECT_EQ(Rgb(*image), out) << c.width << "x" << c.height;
  }
}

// Random run-length files: standard ones, each row coded within its width
// (full or partial rows, encoded and absolute runs) then end of line; and
// free ones, whose runs go on across rows and whose end-of-line and delta
// codes come anywhere.
TEST(BmpFormat, RandomRunLengthAgreesWithImageMagick) {
  TestDir dir;
  // A fixed seed makes the hundred files the same on every run, so a failing file number can be
  // replayed.
  std::mt19937 random(20261217);
  // A value in [0, n), taken as the generator's output modulo n; n must be positive.
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int file = 0; file < 100; ++file) {
    // Even file numbers give RLE8 files and odd ones RLE4.
    const bool rle4 = file % 2 == 1;
    const int width = 1 + below(40), height = 1 + below(6);
    std::vector<int> data;
    // Files 40 to 99 are free streams of 1 to 12 codes. Out of 20 codes, 9 are encoded runs, 4
    // absolute runs, 5 end-of-line codes and 2 deltas.
    if (file >= 40) {
      for (int code = 1 + below(12); code > 0; --code) {
        const int kind = below(20);
        if (kind < 9) {
          // An encoded run of 1 to 2 * width + 2 pixels, so it can cover more than two rows.
          data.push_back(1 + below(2 * width + 2));
          data.push_back(below(256));
        } else if (kind < 13) {
          // An absolute run needs at least 3 pixels, because counts 0, 1 and 2 after the 0 escape
          // mean end of line, end of bitmap and delta.
          const int n = 3 + below(2 * width + 1);
          // RLE4 packs two pixels per byte, rounded up: 5 pixels take 3 bytes.
          const int bytes = rle4 ? (n + 1) / 2 : n;
          data.push_back(0);
          data.push_back(n);
          for (int i = 0; i < bytes; ++i) data.push_back(below(256));
          // An odd byte count gets a pad byte so the run ends on a 2-byte boundary.
          if (bytes % 2 == 1) data.push_back(0);
        } else if (kind < 18) {
          data.push_back(0);
          data.push_back(0);
        } else {
          // A delta of 0 to width - 1 pixels across and 0 or 1 rows.
          data.insert(data.end(), {0, 2, below(width), below(2)});
        }
      }
    }
    // Files 0 to 39 code each row within its width and close it with an end of line.
    for (int row = 0; row < height && file < 40; ++row) {
      // A quarter of the rows stop after 0 to width pixels, leaving the rest to the end of line.
      const int coded = below(4) == 0 ? below(width + 1) : width;
      for (int x = 0; x < coded;) {
        const int left = coded - x;
        if (left >= 3 && below(2) == 0) {
          // Between 3 and min(left, 40) pixels: with 10 left, 3 + below(8) gives 3 to 10.
          const int n = 3 + below(std::min(left, 40) - 2);
          data.push_back(0);
          data.push_back(n);
          const int bytes = rle4 ? (n + 1) / 2 : n;
          for (int i = 0; i < bytes; ++i) data.push_back(below(256));
          if (bytes % 2 == 1) data.push_back(0);
          x += n;
        } else {
          // 1 to min(left, 40) pixels of one value, so a run never passes the row's end.
          const int n = 1 + below(std::min(left, 40));
          data.push_back(n);
          data.push_back(below(256));
          x += n;
        }
      }
      data.push_back(0);
      data.push_back(0);
    }
    // Every file, standard or free, ends with the end-of-bitmap code.
    data.push_back(0);
    data.push_back(1);
    const int bpp = rle4 ? 4 : 8;
    // Compression 2 marks RLE4 and compression 1 marks RLE8.
    std::string bmp = MakeBmp(width, height, bpp, rle4 ? 2 : 1, GreyQuads(1 << bpp), std::string(data.begin(), data.end()));
    auto image = readBmp(bmp);
    ASSERT_TRUE(image) << file;
    std::string out;
    runCommand(std::string(kConvert) + " " + dir.write("r.bmp", bmp) + " -depth 8 rgb:- 2>/dev/null", &out);
    EXPECT_EQ(Rgb(*image), out) << "file " << file << ": " << width << "x" << height << (rle4 ? " RLE4" : " RLE8");
  }
}

// Every case must come back null, and message is the exact stderr text, empty where the reader
// refuses without a message.
TEST(BmpFormat, Rejections) {
  TestDir dir;
  std::string in = dir.write("in.ppm", MakePpm(5, 3, [](int x, int y) { return picture(x, y, 12); }));
  Oracle(std::string(kConvert) + " " + in + " BMP:" + dir.file("v5.bmp"));
  Oracle("ppmtobmp -os2 " + in + " > " + dir.file("os2.bmp") + " 2>/dev/null");
  Oracle(std::string(kConvert) + " " + in + " -type TrueColor BMP3:" + dir.file("t24.bmp"));
  std::string v4 = readWholeFile(dir.file("v5.bmp"));
  // Byte 14 is the info header size; setting it to 108 makes the file claim the shorter header
  // while keeping its bytes.
  patchU32(v4, 14, 108);
  std::string bits16 = readWholeFile(dir.file("t24.bmp"));
  // Byte 28 is the bit count's low byte, so the 24-bit file now claims 16 bits, and below 32.
  bits16[28] = 16;
  // The 16- and 32-bit files must report the colour table type, not the depth message that the
  // 24-bit cases report, even at 30000 x 30000.
  std::string bits32 = bits16;
  bits32[28] = 32;
  // 100,000 x 100,000 at 8 bits with no pixel data at all.
  std::string huge = MakeBmp(100000, 100000, 8, 0, GreyQuads(256), "");
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"124-byte header", readWholeFile(dir.file("v5.bmp")), ""},
      {"108-byte header", v4, ""},
      {"12-byte header", readWholeFile(dir.file("os2.bmp")), ""},
      {"24 bits", readWholeFile(dir.file("t24.bmp")), "Unsupported bits per pixel\n"},
      {"16 bits", bits16, "Unsupported color table type, num=16\n"},
      {"32 bits", bits32, "Unsupported color table type, num=32\n"},
      {"2 bits", MakeBmp(2, 2, 2, 0, GreyQuads(4), std::string(8, '\0')), "Unsupported color table type, num=2\n"},
      {"8 bits, compression 2", MakeBmp(2, 2, 8, 2, GreyQuads(256), std::string(8, '\0')),
       "Unsupported compression: 8 bit RLE4\n"},
      {"24 bits, 30000 x 30000", MakeBmp(30000, 30000, 24, 0, "", ""), "Unsupported bits per pixel\n"},
      {"width 0", MakeBmp(0, 2, 8, 0, GreyQuads(256), std::string(8, '\0')), ""},
      {"height 0", MakeBmp(2, 0, 8, 0, GreyQuads(256), std::string(8, '\0')), ""},
      {"top-down (negative height)", MakeBmp(2, -2, 8, 0, GreyQuads(256), std::string(8, '\0')), ""},
      {"100000 x 100000", huge, ""},
      {"colours used 2^32 - 1", MakeBmp(2, 2, 8, 0, GreyQuads(256), std::string(8, '\0'), 0xFFFFFFFF), ""},
      {"colour table cut short", MakeBmp(2, 2, 8, 0, GreyQuads(100), ""), ""},
      {"info header cut short", MakeBmp(2, 2, 8, 0, "", "").substr(0, 30), ""},
  };
  // Capturing stderr around each read lets the exact message, or its absence, be compared.
  for (const auto& c : cases) {
    CaptureStderr();
    auto image = readBmp(c.file);
    EXPECT_EQ(GetCapturedStderr(), c.message) << c.what;
    EXPECT_FALSE(image) << c.what;
  }
}

TEST(BmpFormat, ColourTableLength) {
  // 1 bit with colours used 1 still reads two entries.
  std::string quads = {1, 2, 3, 0, 4, 5, 6, 0};
  // Quads are blue, green, red, reserved, so entry 1's bytes 4, 5, 6, 0 give PaletteColor(6, 5,
  // 4). Byte 0xAA is 10101010, so the indices are 1, 0, 1, 0 across the 8 pixels.
  auto one = readBmp(MakeBmp(8, 1, 1, 0, quads, std::string{'\xAA', 0, 0, 0}, 1));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->Palette()->ColorAt(1), PaletteColor(6, 5, 4));
  EXPECT_EQ(Indices(*one), (std::vector<int>{1, 0, 1, 0, 1, 0, 1, 0}));

  // 4 bits with colours used 3: entries 3..15 black, pixels right after the
  // 12 table bytes whatever the file header's offset says.
  std::string file = MakeBmp(2, 1, 4, 0, GreyQuads(3), std::string{'\x21', 0, 0, 0}, 3);
  // Offset 10 is the file header's pixel offset; zero points into the headers themselves.
  patchU32(file, 10, 0);
  auto four = readBmp(file);
  ASSERT_TRUE(four);
  // The table is still sized to 2^4 entries.
  EXPECT_EQ(four->Palette()->ColorCount(), 16);
  EXPECT_EQ(four->Palette()->ColorAt(2), PaletteColor(33, 2, 3));
  for (int i = 3; i < 16; ++i) EXPECT_EQ(four->Palette()->ColorAt(i), PaletteColor()) << i;
  // Byte 0x21 holds pixel 0 in its high nibble and pixel 1 in its low one.
  EXPECT_EQ(Indices(*four), (std::vector<int>{2, 1}));

  // 8 bits with more entries than 256: the surplus is read past.
  auto many = readBmp(MakeBmp(1, 1, 8, 0, GreyQuads(300), std::string{'\x05', 0, 0, 0}, 300));
  ASSERT_TRUE(many);
  EXPECT_EQ(Indices(*many), (std::vector<int>{5}));
}

// Each header goes to PlanBmp with only bit count, compression and colours used varying, and the
// plan's coding and table length are checked. In these cases 1 bit is raw with 2 entries whatever
// else is set, and 4 bits with compression 1 or 2 is RLE4. At 8 bits, compression 1 is RLE8, 2 is
// rejected and 4 is raw. A nonzero colours-used value sets the length, and 24 bits is rejected
// with no table.
TEST(BmpFormat, PlanTable) {
  struct Case {
    int bpp;
    std::uint32_t compression, colorsUsed;
    BmpPlan::Coding coding;
    std::uint32_t entries;
  } cases[] = {
      {1, 0, 0, BmpPlan::kRaw, 2},    {1, 1, 7, BmpPlan::kRaw, 2},     {4, 0, 0, BmpPlan::kRaw, 16},
      {4, 2, 5, BmpPlan::kRle4, 5},   {4, 1, 0, BmpPlan::kRle4, 16},   {8, 1, 0, BmpPlan::kRle8, 256},
      {8, 0, 9, BmpPlan::kRaw, 9},    {8, 4, 0, BmpPlan::kRaw, 256},   {8, 2, 0, BmpPlan::kRejected, 256},
      {24, 0, 0, BmpPlan::kRejected, 0}, {8, 0, 65537, BmpPlan::kRejected, 65537},
  };
  for (const auto& c : cases) {
    BmpInfoHeader h;
    // A 40-byte header at 4 x 4, so only the three fields below vary.
    h.size = 40;
    h.width = h.height = 4;
    h.bitCount = static_cast<std::uint16_t>(c.bpp);
    h.compression = c.compression;
    h.colorsUsed = c.colorsUsed;
    BmpPlan p = PlanBmp(h);
    EXPECT_EQ(p.coding, c.coding) << c.bpp << "/" << c.compression;
    EXPECT_EQ(p.colorEntries, c.entries) << c.bpp << "/" << c.compression;
  }
}

// Each image is written by the registry and its headers checked. It is then decoded by
// ImageMagick, by bmptopnm and by the reader here, and all three must give back the pixels set.
TEST(BmpFormat, WriterRoundTrip) {
  TestDir dir;
  for (int bpp : {1, 4, 8})
    for (int width : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
      SCOPED_TRACE(testing::Message() << bpp << " bits, width " << width);
      const int colors = 1 << bpp, height = 3;
      std::vector<PaletteColor> palette;
      for (int i = 0; i < colors; ++i)
        palette.emplace_back(static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 3), 200);
      DibImage image(width, height, bpp, 1, palette.data(), colors);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.SetPixel(x, y, (x * 3 + y * 5 + 1) % colors);
      MemoryStream out;
      ASSERT_EQ(ImageRegistry().WriteImage(image, out, 1, 0), 1);
      const std::string& file = out.data();
      EXPECT_EQ(file.substr(0, 2), "BM");
      // The pixel offset is 54 header bytes plus 4 per palette entry: 54 + 2 * 4 = 62, 54 + 16 * 4
      // = 118, 54 + 256 * 4 = 1078.
      EXPECT_EQ(fileU32(file, 10), bpp == 1 ? 62u : bpp == 4 ? 118u : 1078u);
      // The file size field must equal the number of bytes written.
      EXPECT_EQ(fileU32(file, 2), file.size());
      std::string path = dir.write("w.bmp", file);
      EXPECT_EQ(Oracle(std::string(kConvert) + " " + path + " -depth 8 rgb:-"), Rgb(image));
      EXPECT_EQ(PpmPixels(Oracle("bmptopnm " + path + " 2>/dev/null | ppmtoppm")), Rgb(image));
      auto back = readBmp(file);
      ASSERT_TRUE(back);
      EXPECT_EQ(Indices(*back), Indices(image));
    }
  // Nothing to write without a current entry of 1, 4 or 8 bits.
  DibImage none(2, 2, 8, 1);
  none.Select(3);
  MemoryStream out;
  EXPECT_EQ(ImageRegistry().WriteImage(none, out, 1, 0), 0);
  DibImage deep(2, 2, 24, 1);
  EXPECT_EQ(ImageRegistry().WriteImage(deep, out, 1, 0), 0);
  // Neither refused write may leave a byte in the stream.
  EXPECT_TRUE(out.data().empty());
}

TEST(BmpFormat, IconDirectoryRecords) {
  MemoryStream s;
  // Fields are reserved 0, type 1 and count 2; only one entry follows, and the header read does
  // not need more.
  WriteIconDirHeader(s, IconDirHeader{0, 1, 2});
  WriteIconDirEntry(s, IconDirEntry{16, 32, 4, 0, 1, 8, 0x12345, 0x678});
  // 6 header bytes plus one 16-byte entry.
  EXPECT_EQ(s.data().size(), 22u);
  s.Seek(0, SEEK_SET);
  IconDirHeader h;
  EXPECT_FALSE(ReadIconDirHeader(s, h, 2));  // a cursor directory was expected
  s.Seek(0, SEEK_SET);
  ASSERT_TRUE(ReadIconDirHeader(s, h, 1));
  EXPECT_EQ(h.count, 2);
  IconDirEntry e;
  ASSERT_TRUE(ReadIconDirEntry(s, e));
  EXPECT_EQ(e.height, 32);
  EXPECT_EQ(e.bitCount, 8);
  EXPECT_EQ(e.bytesInResource, 0x12345u);
  EXPECT_EQ(e.imageOffset, 0x678u);
  // Only one entry was written, so the second read meets the end of the stream.
  EXPECT_FALSE(ReadIconDirEntry(s, e));
}

// Every proper prefix of four files is fed through ReadImage with format detection, and each full
// file is first checked to be accepted. Any prefix that is accepted must hold at least both
// headers.
TEST(BmpFormat, EveryTruncationIsSafe) {
  TestDir dir;
  std::string in = dir.write("in.ppm", MakePpm(9, 4, [](int x, int y) { return picture(x, y, 40); }));
  Oracle(std::string(kConvert) + " " + in + " -type Palette -compress RLE BMP3:" + dir.file("r8.bmp"));
  Oracle(std::string(kConvert) + " " + in + " -type Palette -compress None BMP3:" + dir.file("b8.bmp"));
  std::vector<std::string> files = {
      readWholeFile(dir.file("r8.bmp")), readWholeFile(dir.file("b8.bmp")),
      MakeBmp(6, 2, 4, 2, GreyQuads(16), std::string("\x00\x05\x12\x34\x50\x00\x01\xF0\x00\x02\x01\x00\x03\x11\x00\x01", 16)),
      MakeBmp(10, 2, 1, 0, GreyQuads(2), std::string("\xA5\xC0\x00\x00\x5A\x40\x00\x00", 8)),
  };
  for (const auto& file : files) {
    ASSERT_TRUE(readBmp(file));
    for (std::size_t n = 0; n < file.size(); ++n) {
      MemoryStream s(file.substr(0, n));
      auto image = ImageRegistry().ReadImage(s, -1);
      if (image) {
        EXPECT_GE(n, 54u);
      }
    }
  }
}

}  // namespace

namespace {

// Every 4-byte window at even offsets 2 to 50 gets each of six boundary values. Whatever the
// reader then accepts must hold at most 2^24 pixels, with the product taken in 64 bits so that it
// cannot overflow.
TEST(BmpFormat, EveryCorruptHeaderFieldIsSafe) {
  std::vector<std::string> files = {
      MakeBmp(7, 3, 8, 1, GreyQuads(256), std::string("\x03\x05\x00\x02\x02\x01\x00\x04\x01\x02\x03\x04\x00\x00\x00\x01", 16)),
      MakeBmp(7, 3, 4, 2, GreyQuads(16), std::string("\x07\x12\x00\x00\x00\x05\x12\x34\x50\x00\x00\x01", 12)),
      MakeBmp(9, 2, 1, 0, GreyQuads(2), std::string(16, '\x5A')),
  };
  // The 32-bit fields of both headers, and each 16-bit half of them.
  for (const auto& file : files)
    for (std::size_t at = 2; at + 4 <= 54; at += 2)
      for (std::uint32_t v : {0u, 1u, 0x7FFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        std::string bad = file;
        patchU32(bad, at, v);
        MemoryStream s(bad);
        CaptureStderr();
        auto image = ImageRegistry().ReadImage(s, -1);
        // Messages are captured and dropped; only the result matters here.
        GetCapturedStderr();
        if (image) {
          EXPECT_LE(static_cast<std::int64_t>(image->CurrentEntry()->Width()) * image->CurrentEntry()->Height(),
                    std::int64_t{1} << 24);
        }
      }
}

}  // namespace
