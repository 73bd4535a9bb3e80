/*
 * Checks reading the first word of a home-directory file. readProductHome returns the word after
 * leading blanks and line ends. readTrustedProductHome also requires the word to be an absolute
 * path and rejects a 500-character one.
 */
#include "common/product_home.h"

#include <gtest/gtest.h>

#include "tests/support/test_dir.h"

namespace {

TEST(ReadProductHome, Table) {
  struct Case {
    const char* content;
    std::optional<std::string> home;
    std::optional<std::string> trusted;
  } cases[] = {
      {"  /usr/faxhome   more words\n", "/usr/faxhome", "/usr/faxhome"},
      {"\n\t/h\n", "/h", "/h"},
      {"", std::nullopt, std::nullopt},
      {"  \n\t ", std::nullopt, std::nullopt},
      {"faxhome", "faxhome", std::nullopt},  // relative: not for setuid programs
  };
  TestDir dir;
  for (const auto& c : cases) {
    std::string path = dir.write("Vostrel", c.content);
    // Empty or blank-only content gives nullopt from both readers.
    EXPECT_EQ(readProductHome(path.c_str()), c.home) << c.content;
    EXPECT_EQ(readTrustedProductHome(path.c_str()), c.trusted) << c.content;
  }
}

TEST(ReadProductHome, MissingFile) {
  EXPECT_EQ(readProductHome("/nonexistent/Vostrel"), std::nullopt);
  EXPECT_EQ(readTrustedProductHome("/nonexistent/Vostrel"), std::nullopt);
}

TEST(ReadProductHome, LongWord) {
  TestDir dir;
  // A 500-character word is returned whole by default, and cut to 480 characters when a limit of
  // 480 is passed.
  std::string word = "/" + std::string(499, 'a');
  std::string path = dir.write("Vostrel", word + " tail");
  EXPECT_EQ(readProductHome(path.c_str()), word);
  EXPECT_EQ(readProductHome(path.c_str(), 480), word.substr(0, 480));
  EXPECT_EQ(readTrustedProductHome(path.c_str()), std::nullopt);  // longer than 480
}

}  // namespace
