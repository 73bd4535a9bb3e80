/*
 * Tests forEachLine, which hands a callback each line of a text with or without its line feed and
 * stops as soon as the callback returns false.
 */
#include "common/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The callback returns false once stopAfter lines are collected; with stopAfter 2, "a\nb\nc\n"
// yields only "a\n" and "b\n".
std::vector<std::string> lines(std::string_view text, LineFeed feed, std::size_t stopAfter = 100) {
  std::vector<std::string> seen;
  forEachLine(text, feed, [&](std::string_view line) {
    seen.emplace_back(line);
    return seen.size() < stopAfter;
  });
  return seen;
}

using V = std::vector<std::string>;

TEST(TextLines, EachLineWithOrWithoutItsLineFeed) {
  struct Case {
    const char* text;
    V kept;
    V dropped;
  } cases[] = {
      {"", {}, {}},
      {"a", {"a"}, {"a"}},                                   // a last line without a line feed
      {"a\n", {"a\n"}, {"a"}},
      {"a\r\nb", {"a\r\n", "b"}, {"a\r", "b"}},              // only the line feed ends a line
      {"\n\nx\n", {"\n", "\n", "x\n"}, {"", "", "x"}},       // empty lines count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lines(c.text, LineFeed::kKept), c.kept) << c.text;
    EXPECT_EQ(lines(c.text, LineFeed::kDropped), c.dropped) << c.text;
  }
}

TEST(TextLines, StopsWhenTold) {
  EXPECT_EQ(lines("a\nb\nc\n", LineFeed::kKept, 2), (V{"a\n", "b\n"}));
  // A NUL byte inside the 5-byte view does not end a line, so "a\0b" stays one line.
  EXPECT_EQ(lines(std::string("a\0b\nc", 5), LineFeed::kDropped), (V{std::string("a\0b", 3), "c"}));
}

}  // namespace
