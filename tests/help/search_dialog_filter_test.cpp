/*
 * Checks which keyword indexes the search box keeps: an entry stays when it contains every
 * whitespace-separated word typed, as a substring and with only ASCII letters folded, and only the
 * first count entries are looked at, none when count is negative.
 */
#include "help/search_dialog_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<KeywordEntry> Keywords() {
  return {{"Fax send", 1},  {"Sending a FAX", 2}, {"receive fax", 3},
          {"Send", 4},      {"printer", 5},       {"\xe4" "fax", 6}};
}

TEST(SearchFilterTest, EveryWordRegardlessOfCase) {
  struct Case {
    std::string text;
    std::vector<int> kept;
  } cases[] = {
      {"", {0, 1, 2, 3, 4, 5}},
      {" \t ", {0, 1, 2, 3, 4, 5}},
      {"  fax   send ", {0, 1}},
      {"send\tfax", {0, 1}},
      {"SEND", {0, 1, 3}},
      {"zzz", {}},
      {"fax zzz", {}},
      {"\xe4", {5}},
      {"\xc4", {}},  // no case folding beyond ASCII
      {std::string(300, 'f') + " fax", {}},
      {"printer" + std::string(300, ' '), {4}},
  };
  const std::vector<KeywordEntry> k = Keywords();
  for (const Case& c : cases) EXPECT_EQ(FilterKeywordIndices(k, 6, c.text), c.kept) << c.text;
}

TEST(SearchFilterTest, CountLimitsTheList) {
  const std::vector<KeywordEntry> k = Keywords();
  // Entries 2 and 5 also contain "fax", but a count of 2 stops the search after entry 1.
  EXPECT_EQ(FilterKeywordIndices(k, 2, "fax"), (std::vector<int>{0, 1}));
  EXPECT_EQ(FilterKeywordIndices(k, 99, "printer"), (std::vector<int>{4}));
  EXPECT_EQ(FilterKeywordIndices(k, -1, ""), std::vector<int>{});
}

}  // namespace
