// The real lumid with little memory: under an address space limit (ulimit
// -v) a large valid help file shows a shorter page, and an image that cannot
// be made shows as its box; the viewer never dies by a signal. (The address
// sanitizer cannot run under an address space limit.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/help/image_fixtures.h"
#include "tests/support/help_viewer/viewer_fixture.h"

namespace {

#if !defined(__SANITIZE_ADDRESS__)

// 200,000 short paragraphs: about 17 MB of file.
std::string ManyParagraphs() {
  std::vector<VlhParagraph> paras;
  for (int i = 0; i < 200000; ++i) paras.push_back(VlhParagraph{"Line " + std::to_string(i), {}, {}});
  VlhWriter w;
  w.addTopic(2, "Long Page", paras);
  return w.build();
}

// One paragraph of 880,000 words: 4.4 MB of text.
std::string OneParagraph() {
  std::string text;
  for (int i = 0; i < 880000; ++i) text += "word ";
  VlhWriter w;
  w.addTopic(2, "Long Page", {VlhParagraph{text, {}, {}}});
  return w.build();
}

// One 8-bit run-length image of 32767 x 512 pixels (16 MB decoded, 130 KB
// in the file): rows of 128 runs of 255 pixels and one of 127.
std::string TallImage() {
  std::string rows;
  for (int y = 0; y < 512; ++y) {
    for (int i = 0; i < 128; ++i) rows += {'\xFF', static_cast<char>(y % 200)};
    rows += {'\x7F', '\x07', '\0', '\0'};
  }
  rows += {'\0', '\x01'};
  VlhParagraph p{"1", {}, {TagRecord{0, 1, 15, 0}}};
  VlhWriter w;
  w.addTopic(2, "Long Page", {p, VlhParagraph{"below", {}, {}}});
  w.addImage(1, MakeBmp(32767, 512, 8, 1, GreyQuads(256), rows));
  return w.build();
}

class ViewerMemoryX11 : public ViewerX11 {
 protected:
  // Runs lumid on `file` under `ulimit -v` of `kilobytes`, lets it paint
  // its page (or give up), closes its window and answers its exit status
  // (128 + the signal when one ended it; -1 when it did not end).
  int RunLimited(const std::string& file, int kilobytes) {
    ChildProcess viewer("/bin/sh",
                        {"-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$1\"", LumidPath(), file},
                        "/dev/null", err_, dir_.path());
    for (int second = 0; second < 240; ++second) {
      const int code = viewer.waitExit(1);
      if (code != -1) return code;
      if (CountLines(trace(), "lumid: painted") > 0) break;
    }
    Window w = client_.findWindow("Long Page");
    if (w) client_.closeLikeWindowManager(w);
    return viewer.waitExit(120);
  }
};

TEST_F(ViewerMemoryX11, LargeFilesUnderAnAddressSpaceLimit) {
  const std::string many = dir_.write("many.vlh", ManyParagraphs());
  const std::string one = dir_.write("one.vlh", OneParagraph());
  const std::string tall = dir_.write("tall.vlh", TallImage());
  // Where memory runs out depends on the size of the file: reading it,
  // building the page, laying it out or making the image's pixmap.
  struct Case {
    const std::string& file;
    int kilobytes;
  } cases[] = {
      {many, 44 << 10}, {many, 80 << 10}, {many, 170 << 10}, {one, 40 << 10},
      // From 31 to 33 MB: the 16 MB of decoded pixels fit, what turns them
      // into a pixmap may not.
      {tall, 31744}, {tall, 32768}, {tall, 33024}, {tall, 33280}, {tall, 33536}, {tall, 33792},
  };
  for (const Case& c : cases) {
    const int code = RunLimited(c.file, c.kilobytes);
    EXPECT_TRUE(code >= 0 && code < 128) << c.file << " under " << c.kilobytes << " KB: status " << code << "\n"
                                         << trace();
  }
}

#endif

}  // namespace
