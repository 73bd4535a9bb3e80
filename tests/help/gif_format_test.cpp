/*
 * Tests the GIF reader against files made by gifbuild, pamtogif and ImageMagick's convert,
 * comparing the decoded pixels with giftopnm, convert and giftext output obtained through Oracle.
 * Hand-packed LZW streams from PackLzw and MakeGif probe the decoder's edge cases and return
 * codes. Byte patches probe header and extension parsing, and GifRowFor is checked for interlaced
 * row order. Truncated and byte-corrupted files go through the registry only to show that reading
 * them completes.
 */
#include "help/gif_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "help/image_trace.h"
#include "tests/support/help/image_fixtures.h"
#include "tests/support/help/memory_stream.h"
#include "tests/support/test_dir.h"

namespace {

// Reads through the registry's first handler; a null result means the bytes were refused.
std::unique_ptr<DibImage> readGif(const std::string& bytes) {
  MemoryStream s(bytes);
  return ImageRegistry().Handlers()[0]->Read(s);
}

// A description for gifbuild: 16 screen colours, a comment of two
// sub-blocks, a graphic control with transparent index 3, an extension of
// an unknown label, then `images`.
std::string gifbuildDescription(const std::string& images) {
  // A 10 x 5 screen with a 16-entry map whose entry i is named by the hex digit of i; red is i *
  // 16, so every entry differs.
  std::string text =
      "screen width 10\nscreen height 5\nscreen colors 16\nscreen background 0\npixel aspect byte 0\n\nscreen map\n";
  for (int i = 0; i < 16; ++i) {
    char line[48];
    std::snprintf(line, sizeof line, "\trgb %03d %03d %03d is %x\n", i * 16, 255 - i * 16, (i * 77) % 256, i);
    text += line;
  }
  return text +
         "end\n\ncomment\nfirst line\nsecond\nend\n\n"
         "graphics control\n\tdisposal mode 0\n\tuser input flag off\n\tdelay 0\n\ttransparent index 3\nend\n\n"
         "extension 02\nodd\nend\n\n" +
         images;
}

// Five rows of ten hex-digit pixel indices, one per screen row, using all 16 screen colours.
const std::vector<std::string> kRows = {"0123456789", "abcdef0123", "3210fedcba", "9876543210", "00112233ff"};

// Options go between the image position and the bits line, and the bits line takes its width and
// height from the rows.
std::string imageBlock(const std::string& options, const std::vector<std::string>& rows) {
  std::string s = "image # 1\nimage left 0\nimage top 0\n" + options + "image bits " + std::to_string(rows[0].size()) +
                  " by " + std::to_string(rows.size()) + "\n";
  for (const auto& r : rows) s += r + "\n";
  return s + "\n";
}

TEST(GifFormat, FilesFromGifbuild) {
  TestDir dir;
  const std::string localMap =
      "image map\n\trgb 001 050 001 is 0\n\trgb 002 002 060 is 1\n\trgb 003 070 003 is 2\n\trgb 080 004 004 is 3\nend\n";
  struct Case {
    const char* what;
    std::string images;
    int paletteSize;
  } cases[] = {
      {"plain", imageBlock("", kRows), 16},
      {"interlaced", imageBlock("image interlaced\n", kRows), 16},
      {"local table of 4", imageBlock(localMap, {"0123012301", "3210321032", "0000111122", "2233330000", "1111111111"}), 4},
      {"two images: only the first", imageBlock("", kRows) + imageBlock("", {"ff", "ee"}), 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("s.txt", gifbuildDescription(c.images));
    // Oracle runs a shell command and returns its output; here only the written GIF is used.
    Oracle("gifbuild " + dir.file("s.txt") + " > " + dir.file("s.gif"));
    std::vector<std::string> lines;
    // The sink collects the reader's trace lines and is reset right after this one read.
    SetImageTraceSink([&](const std::string& l) { lines.push_back(l); });
    auto image = readGif(readWholeFile(dir.file("s.gif")));
    SetImageTraceSink(nullptr);
    ASSERT_TRUE(image);
    const zDibBitmap* b = image->CurrentEntry();
    EXPECT_EQ(b->Width(), 10);
    EXPECT_EQ(b->Height(), 5);
    EXPECT_EQ(b->BitsPerPixel(), 8);
    // The transparency index has no effect; rows come out top to bottom.
    std::string pixels = PpmPixels(Oracle("giftopnm " + dir.file("s.gif") + " 2>/dev/null"));
    EXPECT_EQ(Rgb(*image), pixels);
    std::string raw = Oracle("giftext -r " + dir.file("s.gif"));
    ASSERT_GE(raw.size(), 50u);
    // giftext -r dumps the raster in data order; its first 50 bytes are the 10 x 5 indices.
    std::vector<int> dataOrder(raw.begin(), raw.begin() + 50);
    if (std::string(c.what) == "interlaced") {
      EXPECT_NE(Indices(*image), dataOrder);  // stored by the passes, not in data order
    } else {
      EXPECT_EQ(Indices(*image), dataOrder);
    }
    // The palette holds the image's table, black beyond it.
    EXPECT_EQ(b->Palette()->ColorAt(c.paletteSize), PaletteColor());
    EXPECT_NE(b->Palette()->ColorAt(c.paletteSize - 1), PaletteColor());
    // The comment trace: its first sub-block's bytes and the next size byte.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "comment extension block");
    // The sub-block "first line" is ten bytes, printed in hex as a; value[0]=66 is the hex code of
    // 'f', and value[10]=6 is the size byte of "second".
    EXPECT_EQ(lines[1], "length=a");
    EXPECT_EQ(lines[2], "value[0]=66");
    EXPECT_EQ(lines[12], "value[10]=6");
  }
}

TEST(GifFormat, FilesFromNetpbmAndImageMagick) {
  TestDir dir;
  std::mt19937 rng(11);
  std::vector<PaletteColor> colors;
  // Red and blue follow the index and green comes from the seeded generator, so the colours differ
  // and every run writes the same files.
  for (int i = 0; i < 256; ++i) colors.emplace_back(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(i ^ 0x5A));
  std::vector<int> noise(400 * 300);
  // Random indices over all 256 colours give the encoder little repetition to compress.
  for (auto& n : noise) n = static_cast<int>(rng() % 256);
  std::string in = dir.write("n.ppm", MakePpm(400, 300, [&](int x, int y) { return colors[static_cast<std::size_t>(noise[static_cast<std::size_t>(y * 400 + x)])]; }));
  std::string small = dir.write("s.ppm", MakePpm(37, 23, [&](int x, int y) { return colors[static_cast<std::size_t>((x * y + x) % 200)]; }));
  std::string other = dir.write("o.ppm", MakePpm(37, 23, [&](int x, int y) { return colors[static_cast<std::size_t>(255 - (x + y) % 50)]; }));
  const std::string convert = kConvert;
  struct Case {
    const char* what;
    std::string make;  // writes g.gif
  } cases[] = {
      {"full code table, no clear codes", "pamtogif -noclear " + in},
      {"no compression", "pamtogif -nolzw " + small},
      {"interlaced", "pamtogif -interlace " + small},
      {"ImageMagick 89a", convert + " " + small + " GIF:-"},
      {"ImageMagick 87a", convert + " " + small + " GIF87:-"},
      {"ImageMagick interlaced", convert + " " + small + " -interlace GIF GIF:-"},
      {"ImageMagick two frames", convert + " " + small + " " + other + " GIF:-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Oracle(c.make + " > " + dir.file("g.gif") + " 2>/dev/null");
    auto image = readGif(readWholeFile(dir.file("g.gif")));
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgb(*image), PpmPixels(Oracle("giftopnm " + dir.file("g.gif") + " 2>/dev/null")));
    // The [0] suffix selects convert's first frame, the only one the reader returns for the
    // two-frame case.
    EXPECT_EQ(Rgb(*image), Oracle(convert + " '" + dir.file("g.gif") + "[0]' -depth 8 rgb:-"));
  }
}

// A file of a few kilobytes can hold the largest image allowed: ImageMagick's
// 4096 x 4096 GIF of one colour is about 12 KB. It decodes whole (its time
// and memory are measured by bench/help).
TEST(GifFormat, HugeImageOfATinyFile) {
  TestDir dir;
  // Writes one 4096 x 4096 image of a single colour.
  Oracle(std::string(kConvert) + " -size 4096x4096 xc:'#3060a0' GIF:" + dir.file("h.gif"));
  std::string file = readWholeFile(dir.file("h.gif"));
  EXPECT_LT(file.size(), 20000u);
  auto image = readGif(file);
  ASSERT_TRUE(image);
  const zDibBitmap& b = *image->CurrentEntry();
  ASSERT_EQ(b.Width(), 4096);
  ASSERT_EQ(b.Height(), 4096);
  // Whatever index the encoder chose, every pixel must carry it, and it must map to the requested
  // colour.
  const int index = b.GetPixel(0, 0);
  const PaletteColor& c = b.Palette()->ColorAt(index);
  EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue}), (std::vector<int>{0x30, 0x60, 0xa0}));
  long others = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) others += b.GetPixel(x, y) != index;
  EXPECT_EQ(others, 0);
}

TEST(GifFormat, HandPackedCodes) {
  // Minimum code size 2: clear 4, end 5, first free code 6; codes are 3 bits
  // wide until the next free slot reaches 8.
  struct Case {
    const char* what;
    int width, height;
    // The bytes after the image descriptor: the minimum code size byte, then the sub-blocks that
    // PackLzw packs from {code, bit width} pairs. For example, "\x02\x01\x04" is size 2, a
    // one-byte sub-block, and the clear code 4.
    std::string data;
    // False when the reader must refuse the file; expected then stays empty.
    bool image;
    std::vector<int> expected;
  } cases[] = {
      {"clear, then end: rows left as allocated", 3, 2, PackLzw(2, {{4, 3}, {5, 3}}), true, {0, 0, 0, 0, 0, 0}},
      {"code equal to the next free slot", 3, 1, PackLzw(2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}), true, {1, 1, 1}},
      {"code above the next free slot", 3, 1, PackLzw(2, {{4, 3}, {2, 3}, {7, 3}, {5, 3}}), true, {2, 2, 2}},
      {"more pixels than the image: the first rows", 2, 1,
       PackLzw(2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}}), true, {1, 2}},
      // The padding bits of the last byte make one more code (0): a partial
      // row that the end of the data leaves unstored.
      {"data ends without end code", 3, 2, PackLzw(2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}}, false), true,
       {1, 2, 3, 0, 0, 0}},
      {"empty sub-block before the end code", 2, 2,
       PackLzw(2, {{4, 3}, {1, 3}, {2, 3}}) + std::string("\x01\x05\x00", 3), true, {1, 2, 0, 0}},
      {"clear, then the data ends", 2, 1, std::string("\x02\x01\x04", 3), true, {0, 0}},
      {"end code flushes a partial row", 3, 2, PackLzw(2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}}), true,
       {1, 2, 3, 0, 0, 0}},
      {"minimum code size 9: 10-bit codes, pixels keep 8 bits", 2, 1,
       PackLzw(9, {{512, 10}, {300, 10}, {7, 10}, {513, 10}}), true, {44, 7}},
      {"minimum code size 1", 2, 1, PackLzw(1, {{2, 2}, {3, 2}}), false, {}},
      {"minimum code size 10", 2, 1, PackLzw(10, {{1024, 11}, {1025, 11}}), false, {}},
      {"no minimum code size", 2, 1, "", false, {}},
      {"width 0", 0, 1, PackLzw(2, {{4, 3}, {5, 3}}), false, {}},
      {"height 0", 1, 0, PackLzw(2, {{4, 3}, {5, 3}}), false, {}},
      {"width 40000", 40000, 1, PackLzw(2, {{4, 3}, {5, 3}}), false, {}},
      {"65535 x 65535", 65535, 65535, PackLzw(2, {{4, 3}, {5, 3}}), false, {}},
  };
  // In "code equal to the next free slot", 1 gives 1, and 6, not yet defined, repeats the previous
  // string plus its first pixel, giving 1 1. In "more pixels than the image", codes 2 and 3 add
  // entries 6 and 7, so 0 and 5 take 4 bits. At size 9, code 300 stores pixel 44, its low eight
  // bits.
  for (const auto& c : cases) {
    auto image = readGif(MakeGif(c.width, c.height, 2, c.data));
    ASSERT_EQ(image != nullptr, c.image) << c.what;
    if (image) {
      EXPECT_EQ(Indices(*image), c.expected) << c.what;
    }
  }
  // The decoder's own results.
  zDibBitmap b(2, 1, 8);
  struct Code {
    std::string data;
    int result;
  } codes[] = {{"", kLzwNoCodeSize}, {"\x01", kLzwBadCodeSize}, {"\x0a", kLzwBadCodeSize},
               {PackLzw(2, {{4, 3}, {5, 3}}), kLzwOk}};
  for (const auto& c : codes) {
    MemoryStream s(c.data);
    // An empty stream has no code size byte, and sizes 1 and 10 are refused, as in the file cases
    // above.
    EXPECT_EQ(DecodeGifLzw(s, b, 2, false), c.result);
  }
  // Decoding ends with the last row: the codes after it are not read.
  std::string beyond = PackLzw(2, {{4, 3}, {1, 3}, {2, 3}}, false);
  for (int block = 0; block < 4; ++block) beyond += '\xff' + std::string(255, '\0');
  beyond += '\0';
  MemoryStream full(beyond);
  EXPECT_EQ(DecodeGifLzw(full, b, 2, false), kLzwOk);
  EXPECT_EQ(b.GetPixel(0, 0), 1);
  EXPECT_EQ(b.GetPixel(1, 0), 2);
  EXPECT_EQ(full.position(), 4u);  // the code size byte and the first sub-block
  MemoryStream wide(PackLzw(2, {{4, 3}, {5, 3}}));
  EXPECT_EQ(DecodeGifLzw(wide, b, 32768, false), kLzwNoRowBuffer);
}

TEST(GifFormat, HeaderAndBlockScan) {
  const std::string data = PackLzw(2, {{4, 3}, {1, 3}, {2, 3}, {5, 3}});
  std::string noTable = MakeGif(2, 1, 2, data);
  // Byte 10 is the screen descriptor's packed field, and zero clears its global table flag; the 12
  // table bytes at offset 13, four colours of three bytes, are then removed.
  noTable[10] = 0;  // no screen colour table: the image then has none
  noTable.erase(13, 12);
  std::string local = noTable;
  // The image descriptor now starts at 13, and its byte 9 is the packed field: 0x81 sets the local
  // table flag with size field 1, so 2^(1+1) = 4 entries follow the 10-byte descriptor.
  local[13 + 9] = static_cast<char>(0x81);  // a local table of 4 entries
  local.insert(13 + 10, std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12));
  struct Case {
    const char* what;
    std::string file;
    // Only the upper-case GIF87a and GIF89a signatures are accepted. Extensions of any label are
    // skipped by their sub-block chains. A trailer ';' right after the 13-byte header and 12-byte
    // table leaves no image.
    bool image;
  } cases[] = {
      {"plain", MakeGif(2, 1, 2, data), true},
      {"GIF87a", "GIF87a" + MakeGif(2, 1, 2, data).substr(6), true},
      {"GIF88a", "GIF88a" + MakeGif(2, 1, 2, data).substr(6), false},
      {"lower case", "gif89a" + MakeGif(2, 1, 2, data).substr(6), false},
      {"no colour table", noTable, false},
      {"local colour table only", local, true},
      {"empty comment", MakeGif(2, 1, 2, data, 0, std::string("\x21\xfe\x00", 3)), true},
      {"application extension of two sub-blocks",
       MakeGif(2, 1, 2, data, 0, std::string("\x21\xff\x02xy\x01z\x00", 8)), true},
      {"unknown label with sub-blocks", MakeGif(2, 1, 2, data, 0, std::string("\x21\x02\x01q\x00", 5)), true},
      {"trailer where the image should be", MakeGif(2, 1, 2, "").substr(0, 25) + ";", false},
      {"sub-block chain runs off the end", MakeGif(2, 1, 2, "", 0, std::string("\x21\x01\x05xy", 5)).substr(0, 30), false},
  };
  for (const auto& c : cases) {
    auto image = readGif(c.file);
    EXPECT_EQ(image != nullptr, c.image) << c.what;
    if (image) {
      EXPECT_EQ(Indices(*image), (std::vector<int>{1, 2})) << c.what;
    }
  }
  auto image = readGif(local);
  ASSERT_TRUE(image);
  // Entry 1 of the local table is the second group of three inserted bytes, 4, 5, 6.
  EXPECT_EQ(image->Palette()->ColorAt(1), PaletteColor(4, 5, 6));
}

TEST(GifFormat, InterlacedRowOrder) {
  struct Case {
    int height;
    std::vector<int> rows;  // image row of each decoded row
  } cases[] = {
      {1, {0}},
      {5, {0, 4, 2, 1, 3}},
      {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
  };
  for (const auto& c : cases) {
    std::vector<int> rows;
    // The interlace passes take every 8th row from 0, every 8th from 4, every 4th from 2, then
    // every 2nd from 1; for height 10 that gives 0, 8 / 4 / 2, 6 / 1, 3, 5, 7, 9.
    for (int n = 0; n < c.height; ++n) rows.push_back(GifRowFor(n, c.height, true));
    EXPECT_EQ(rows, c.rows) << c.height;
    // A decoded row equal to the height lies past the image and maps to -1; without interlace the
    // mapping is the identity.
    EXPECT_EQ(GifRowFor(c.height, c.height, true), -1);
    EXPECT_EQ(GifRowFor(3 % c.height, c.height, false), 3 % c.height);
  }
}

TEST(GifFormat, EveryTruncationIsSafe) {
  TestDir dir;
  dir.write("s.txt", gifbuildDescription(imageBlock("image interlaced\n", kRows)));
  Oracle("gifbuild " + dir.file("s.txt") + " > " + dir.file("s.gif"));
  std::string small = dir.write("s.ppm", MakePpm(23, 9, [](int x, int y) { return PaletteColor(static_cast<std::uint8_t>(x * 11), static_cast<std::uint8_t>(y * 3), 7); }));
  Oracle("pamtogif " + small + " > " + dir.file("p.gif") + " 2>/dev/null");
  for (const char* name : {"s.gif", "p.gif"}) {
    std::string file = readWholeFile(dir.file(name));
    ASSERT_TRUE(readGif(file)) << name;
    // Every prefix of each file, from empty to one byte short, is read and the result is ignored,
    // so this fails only by a crash or a sanitizer report.
    for (std::size_t n = 0; n < file.size(); ++n) {
      MemoryStream s(file.substr(0, n));
      ImageRegistry().ReadImage(s, -1);
    }
    // Every byte in turn set to 0xFF.
    for (std::size_t at = 0; at < file.size(); ++at) {
      std::string bad = file;
      bad[at] = '\xff';
      MemoryStream s(bad);
      ImageRegistry().ReadImage(s, -1);
    }
  }
}

}  // namespace
