/*
 * Tests the image format registry and the helpers around it. The registry holds the GIF and BMP
 * handlers and hands out format ids. It builds open and save filter lists, and it reads and writes
 * images through streams and files. When a handler id is asked for and that read fails, or no such
 * handler exists, reading falls back to a scan by content. Further tests cover little-endian byte
 * writers, DibImage entry selection and clipped blits, and each handler's CanRead check by file
 * pattern or signature.
 */
#include "help/image_format.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "help/bmp_format.h"
#include "help/gif_format.h"
#include "tests/support/help/image_fixtures.h"
#include "tests/support/help/memory_stream.h"
#include "tests/support/test_dir.h"

namespace {

// A 2x2 GIF (indices 1 2 / 3 0) and a 2x1 8-bit BMP (indices 5 6).
std::string tinyGif() {
  return MakeGif(2, 2, 2, PackLzw(2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}}));
}
// The two zero bytes pad the 2-byte pixel row to the 4-byte row size that BMP requires.
std::string tinyBmp() { return MakeBmp(2, 1, 8, 0, GreyQuads(256), std::string{5, 6, 0, 0}); }

// A handler that reads and writes nothing; constructing it with a registry gives it the next id
// from that registry.
class Other : public ImageFormat {
 public:
  using ImageFormat::ImageFormat;
  bool CanRead(ByteStream&, const char*) override { return false; }
  bool CanWrite(const ImageBase&) const override { return false; }
  const char* Name() const override { return "other"; }
  const char* Filter() const override { return "*.oth"; }
};

TEST(ImageFormatRegistry, IdsAndFilters) {
  ImageFormatRegistry registry;
  ASSERT_EQ(registry.Handlers().size(), 2u);
  EXPECT_EQ(registry.Handlers()[0]->FormatId(), 0);
  EXPECT_STREQ(registry.Handlers()[0]->Name(), "GIF format");
  EXPECT_EQ(registry.Handlers()[1]->FormatId(), 1);
  EXPECT_STREQ(registry.Handlers()[1]->Name(), "Windows 3.x .bmp format");
  Other later(registry);
  // Handlers added later take ids from 501 on, apart from the built-in 0 and 1.
  EXPECT_EQ(later.FormatId(), 501);
  // Even a temporary handler takes an id, so the counter moves on to 502.
  EXPECT_EQ(Other(registry).FormatId(), 502);

  auto open = registry.OpenFilters();
  ASSERT_EQ(open.size(), 4u);
  EXPECT_STREQ(open[0].second, "*.gif");
  EXPECT_STREQ(open[1].second, "*.bmp");
  EXPECT_STREQ(open[2].first, "List All Files");
  EXPECT_STREQ(open[2].second, "*.*");
  // A null pair ends the list.
  EXPECT_EQ(open[3].first, nullptr);
  EXPECT_EQ(open[3].second, nullptr);

  DibImage image(1, 1, 8, 1);
  auto writable = registry.WritableFilters(image);
  // Only handlers whose CanWrite accepts the image are listed, plus the null terminator.
  ASSERT_EQ(writable.size(), 2u);  // only BMP writes
  EXPECT_STREQ(writable[0].second, "*.bmp");
  EXPECT_EQ(writable[1].first, nullptr);
}

TEST(ImageFormatRegistry, TheOneRegistryKeepsItsStateBetweenCalls) {
  // GIF and BMP are known by content, and the id counter goes on from one
  // call to the next: every caller reaches the same registry.
  EXPECT_TRUE(ImageRegistry().ReadImage(*std::make_unique<MemoryStream>(tinyBmp()), -1));
  // NextFormatId advances the counter on each call; the next line sees it one higher.
  const int before = ImageRegistry().NextFormatId();
  EXPECT_EQ(ImageRegistry().NextFormatId(), before + 1);
  ASSERT_EQ(ImageRegistry().Handlers().size(), 2u);
  EXPECT_EQ(ImageRegistry().Handlers()[0]->FormatId(), 0);
  EXPECT_EQ(ImageRegistry().Handlers()[1]->FormatId(), 1);
}

TEST(ImageFormatRegistry, ReadImageFromAWindowOfAFile) {
  TestDir dir;
  std::string junk(1000, 'x');
  struct Case {
    const char* what;
    std::string data;
    int formatId;
    int width;  // 0: no image
  } cases[] = {
      {"GIF by content", tinyGif(), -1, 2},
      {"BMP by content", tinyBmp(), -1, 2},
      {"GIF asked for as BMP: the BMP read fails, the content scan finds GIF", tinyGif(), 1, 2},
      {"no handler with id 7: by content", tinyBmp(), 7, 2},
      {"BMP asked for as GIF", tinyBmp(), 0, 2},
      {"neither format", "not an image at all", -1, 0},
      {"empty", "", -1, 0},
  };
  std::vector<std::string> reported;
  ImageFormatRegistry registry;
  registry.SetErrorReporter([&](const char* text, const char*, int) { reported.push_back(text); });
  for (const auto& c : cases) {
    std::FILE* f = std::fopen(dir.write("h", junk + c.data).c_str(), "rb");
    // The stream starts at byte 1000, so the 1000 'x' bytes before the data are never read as
    // content.
    OffsetFileStream stream(f, 1000);
    auto image = registry.ReadImage(stream, c.formatId);
    EXPECT_EQ(image ? image->CurrentEntry()->Width() : 0, c.width) << c.what;
    std::fclose(f);
  }
  // Failed reads in the cases above report nothing; only failing to open the stream does.
  EXPECT_TRUE(reported.empty());

  // A default-constructed stream has no file, so both reading and writing report an open error.
  OffsetFileStream closed;
  EXPECT_FALSE(registry.ReadImage(closed, -1));
  DibImage image(1, 1, 8, 1);
  EXPECT_EQ(registry.WriteImage(image, closed, 1, 0), 0);
  EXPECT_EQ(reported, (std::vector<std::string>{"Could not open file for reading.", "Could not open file for writing."}));
}

TEST(ImageFormatRegistry, LoadAndSaveFiles) {
  TestDir dir;
  ImageFormatRegistry registry;
  registry.SetErrorReporter([](const char*, const char*, int) {});
  // A GIF named .bmp is still read (the BMP read fails, then by content).
  dir.write("g.bmp", tinyGif());
  auto gif = registry.LoadImageFile(dir.file("g.bmp").c_str(), -1);
  ASSERT_TRUE(gif);
  EXPECT_EQ(Indices(*gif), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(registry.SaveImageFile(*gif, dir.file("out.bmp").c_str(), 1, 0), 1);
  // The name differs from out.bmp only in case, and the test expects it to find no file.
  auto back = registry.LoadImageFile(dir.file("out.BMP").c_str(), -1);
  EXPECT_FALSE(back);  // no such file
  back = registry.LoadImageFile(dir.file("out.bmp").c_str(), -1);
  ASSERT_TRUE(back);
  EXPECT_EQ(Indices(*back), Indices(*gif));
  // SaveImageFile returns 0 when the handler cannot write (GIF, id 0) or no handler has the id
  // (9).
  EXPECT_EQ(registry.SaveImageFile(*gif, dir.file("out.gif").c_str(), 0, 0), 0);  // GIF is not written
  EXPECT_EQ(registry.SaveImageFile(*gif, dir.file("out.x").c_str(), 9, 0), 0);
}

TEST(ByteWriters, LittleEndianOneByteAtATime) {
  MemoryStream s;
  // 0x1234 is written low byte first as 34 12 00 00. WriteByte keeps only the low byte of 0x1FF,
  // which is ff. Each byte counts as its own write, 7 in all.
  WriteU32(s, 0x1234);
  WriteU16(s, 0x1234);
  WriteByte(s, 0x1FF);
  EXPECT_EQ(s.data(), std::string("\x34\x12\x00\x00\x34\x12\xff", 7));
  EXPECT_EQ(s.writes(), 7);
}

TEST(DibImage, SelectAndBlit) {
  DibImage src(3, 2, 8, 1);
  ASSERT_EQ(src.EntryCount(), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.SetPixel(x, y, 10 * y + x + 1);
  // Index 5 is past the one entry: there is then no current entry, CurrentIndex reports 0, and
  // pixel access and Blit do nothing.
  src.Select(5);
  EXPECT_EQ(src.CurrentEntry(), nullptr);
  EXPECT_EQ(src.CurrentIndex(), 0);
  EXPECT_EQ(src.GetPixel(0, 0), 0);
  src.SetPixel(0, 0, 99);  // stores nothing
  DibImage dst(4, 4, 8, 1);
  src.Blit(dst, 0, 0, 3, 2, 0, 0);  // from no entry: nothing
  EXPECT_EQ(Indices(dst), std::vector<int>(16, 0));
  src.Select(0);
  ASSERT_NE(src.CurrentEntry(), nullptr);
  EXPECT_EQ(src.GetPixel(0, 0), 1);

  // Source (1..3, 0..2) reaches past the source; destination (2..4, 2..4)
  // past the destination.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) dst.SetPixel(x, y, 7);
  // The copy is clipped to 2x2 by both images. Destination (2,2) gets source (1,0) = 2, and (3,3)
  // gets source (2,1) = 13.
  src.Blit(dst, 2, 2, 3, 3, 1, 0);
  EXPECT_EQ(Indices(dst), (std::vector<int>{7, 7, 7, 7,  //
                                            7, 7, 7, 7,  //
                                            7, 7, 2, 3,  //
                                            7, 7, 12, 13}));
  DibImage copy(src);
  // The copy holds no entries, even though src has one selected.
  EXPECT_EQ(copy.EntryCount(), 0);
  EXPECT_TRUE(src.IsKind(1));
  EXPECT_FALSE(src.IsKind(2));
}

TEST(ContentChecks, CanRead) {
  ImageFormatRegistry registry;
  ImageFormat& gif = *registry.Handlers()[0];
  ImageFormat& bmp = *registry.Handlers()[1];
  struct Case {
    ImageFormat* handler;
    std::string data;
    const char* pattern;
    bool result;
    bool reads;
  } cases[] = {
      {&gif, "xxxxxx", ".gif", true, false}, {&gif, "xxxxxx", "gif", true, false},
      {&gif, "xxxxxx", "*.gif", true, false}, {&gif, "GIF87a", nullptr, true, true},
      {&gif, "GIF89a", "png", true, true},   {&gif, "GIF88a", nullptr, false, true},
      {&gif, "gif89a", nullptr, false, true}, {&gif, "GIF8", nullptr, false, true},
      {&bmp, "xx", "bmp", true, false},       {&bmp, "BM", nullptr, true, true},
      {&bmp, "B", nullptr, false, true},      {&bmp, "MB", nullptr, false, true},
  };
  for (const auto& c : cases) {
    MemoryStream s(c.data);
    // Moved off the start first; "GIF87a" still passes, so the signature check reads from the
    // stream's start.
    s.Seek(1, SEEK_SET);
    // A pattern naming the handler's extension, with or without "." or "*.", passes without
    // reading. Another pattern ("png") or none falls back to the signature, which must match
    // exactly, case included.
    EXPECT_EQ(c.handler->CanRead(s, c.pattern), c.result) << c.data << " " << (c.pattern ? c.pattern : "-");
    EXPECT_EQ(s.reads() > 0, c.reads) << c.data;
  }
}

}  // namespace
