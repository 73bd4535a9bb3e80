#pragma once

// The help file of the viewer's end-to-end tests. Each topic shows an
// image of its own colour, so a test tells the topic on display from the
// window's pixels:
//   topic 2 "Guide Contents" (red image 9), a link to 5, a link to the
//       missing topic 99, and 60 more lines so that the page scrolls;
//   topic 5 "Sending" (green image 10), a link back to 2;
//   topic 7 "Seven" (blue image 11).
// Keywords "fax send" -> 5, "Sending a FAX" -> 5, "printer" -> 7; names
// intro.htm -> 5, 7 -> 7.
// A second file, OtherHelpFile: one topic 3 "Other Contents" (image 12 in
// its own colour).

#include <cstdint>
#include <string>

#include "tests/support/help/vlh_writer.h"

constexpr uint32_t kContentsColour = 0xE01030;
constexpr uint32_t kSendingColour = 0x20C040;
constexpr uint32_t kSevenColour = 0x3040E0;
constexpr uint32_t kOtherColour = 0xE0A010;

// An uncompressed 8-bit BMP of `size` x `size` pixels in one colour.
inline std::string SolidBmp(int size, uint32_t rgb) {
  std::string b;
  auto u16 = [&b](unsigned v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
  };
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const int stride = (size + 3) / 4 * 4;
  const uint32_t pixels = static_cast<uint32_t>(stride * size);
  b += "BM";
  u32(14 + 40 + 8 + pixels);
  u32(0);
  u32(14 + 40 + 8);
  u32(40);
  u32(static_cast<uint32_t>(size));
  u32(static_cast<uint32_t>(size));
  u16(1);
  u16(8);
  u32(0);
  u32(pixels);
  u32(2835);
  u32(2835);
  u32(2);
  u32(2);
  u32(0x00FFFFFF);  // entry 0 white
  b.push_back(static_cast<char>(rgb & 0xFF));  // entry 1 the colour, as blue, green, red, 0
  b.push_back(static_cast<char>((rgb >> 8) & 0xFF));
  b.push_back(static_cast<char>((rgb >> 16) & 0xFF));
  b.push_back(0);
  b += std::string(pixels, '\x01');
  return b;
}

inline VlhParagraph ImageParagraph(const std::string& before, int imageId) {
  VlhParagraph p;
  p.text = before + std::to_string(imageId);
  p.tags.push_back(TagRecord{static_cast<uint32_t>(before.size()), static_cast<uint32_t>(p.text.size()), 15, 0});
  return p;
}

inline VlhParagraph LinkParagraph(const std::string& text, uint32_t topic) {
  VlhParagraph p;
  p.text = text;
  p.tags.push_back(TagRecord{0, static_cast<uint32_t>(text.size()), 1, topic});
  return p;
}

inline std::string GuideHelpFile() {
  std::vector<VlhParagraph> contents = {ImageParagraph("Contents ", 9), LinkParagraph("Sending faxes", 5),
                                        LinkParagraph("Nowhere at all", 99)};
  for (int i = 0; i < 60; ++i) contents.push_back(VlhParagraph{"Line " + std::to_string(i) + " of the contents", {}, {}});
  VlhWriter w;
  w.addKeywords(100, {{"fax send", 5}, {"Sending a FAX", 5}, {"printer", 7}})
      .addNames(101, {{"intro.htm", 5}, {"7", 7}})
      .addTopic(2, "Guide Contents", contents)
      .addImage(9, SolidBmp(24, kContentsColour))
      .addTopic(5, "Sending", {ImageParagraph("Sending ", 10), LinkParagraph("Back to contents", 2)})
      .addImage(10, SolidBmp(24, kSendingColour))
      .addTopic(7, "Seven", {ImageParagraph("Seven ", 11)})
      .addImage(11, SolidBmp(24, kSevenColour));
  return w.build();
}

inline std::string OtherHelpFile() {
  VlhWriter w;
  w.addTopic(3, "Other Contents", {ImageParagraph("Other ", 12)}).addImage(12, SolidBmp(24, kOtherColour));
  return w.build();
}
