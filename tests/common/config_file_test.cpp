/*
 * Checks scanKeyValue against a table and against sscanf's "%*s %d", then checks readConfigKeys on
 * real files. The file tests cover long lines read in 79-character pieces, keys matched by prefix,
 * setting one or every matching key, and a missing file.
 */
#include "common/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/test_dir.h"

namespace {

TEST(ScanKeyValue, Table) {
  struct Case {
    const char* piece;
    std::optional<int> expected;
  } cases[] = {
      {"FlowControl 1", 1},
      {"FlowControl=1", std::nullopt},  // the first word swallows the number
      {"FlowControl\t-1", -1},
      {"FlowControl +7x", 7},
      {"FlowControl", std::nullopt},
      {"FlowControlX 3\n", 3},
      {"Retries 99999999999", std::nullopt},  // out of int range
      {"Retries -2147483648", -2147483647 - 1},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(scanKeyValue(c.piece), c.expected) << c.piece;
}

TEST(ScanKeyValue, AgreesWithSscanf) {
  std::mt19937 rng(7);
  const std::string alphabet = "Fl \t=#+-0123456789x";
  for (int n = 0; n < 50000; ++n) {
    // Each random piece is 0 to 13 characters long, drawn from a small alphabet of blanks, signs,
    // digits, '#', '=' and key letters.
    std::string piece(rng() % 14, ' ');
    for (char& c : piece) c = alphabet[rng() % alphabet.size()];
    // Out of int range sscanf has no defined result; we refuse such numbers.
    std::size_t run = 0, longest = 0;
    // Measures the longest run of consecutive digits; 9 digits or fewer always fit an int, so only
    // those pieces are compared with sscanf.
    for (char c : piece) longest = std::max(longest, run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0);
    if (longest > 9) continue;
    int v = 0;
    // %*s skips the first blank-delimited word, so got is 1 only when an int follows it.
    int got = std::sscanf(piece.c_str(), "%*s %d", &v);
    auto ours = scanKeyValue(piece.c_str());
    if (got == 1) {
      ASSERT_TRUE(ours.has_value()) << "[" << piece << "]";
      ASSERT_EQ(*ours, v) << "[" << piece << "]";
    } else {
      ASSERT_FALSE(ours.has_value()) << "[" << piece << "]";
    }
  }
}

// -5 marks a slot that no callback wrote, so it differs from a written 0.
struct Settings {
  int flow = -5, ioctl = -5, order = -5;
};

std::vector<ConfigKey> keysFor(Settings& s, bool zeroWithoutValue) {
  // Each callback writes into its Settings slot by reference, so the Settings must outlive the
  // returned keys. With zeroWithoutValue, a key without a number sets 0; otherwise the slot keeps
  // its value.
  auto setter = [zeroWithoutValue](int& slot) {
    return [&slot, zeroWithoutValue](std::optional<int> v) {
      if (v) slot = *v;
      else if (zeroWithoutValue) slot = 0;
    };
  };
  return {{"FlowControl", setter(s.flow)}, {"IoctlHandshake", setter(s.ioctl)}, {"OutBitOrder", setter(s.order)}};
}

TEST(ReadConfigKeys, LineRulesAndReaderDifferences) {
  TestDir dir;
  std::string path = dir.write("config",
                               "# FlowControl 1\n"
                               "IoctlHandshake\n"
                               " OutBitOrder 4\n"
                               "FlowControl 2\n" +
                                   std::string(79, 'x') + "OutBitOrder 1\n");
  Settings sender;
  readConfigKeys(path, keysFor(sender, false), ConfigPolicy{false, true, false});
  EXPECT_EQ(sender.flow, 2);
  EXPECT_EQ(sender.ioctl, -5);  // no integer: keeps its value
  EXPECT_EQ(sender.order, 1);   // the second piece of the long line starts with the key

  Settings spooler;
  readConfigKeys(path, keysFor(spooler, true), ConfigPolicy{true, false, true});
  EXPECT_EQ(spooler.flow, 2);
  EXPECT_EQ(spooler.ioctl, 0);  // no integer: becomes 0
}

TEST(ReadConfigKeys, NumberCutByPieceBoundary) {
  TestDir dir;
  std::string path = dir.write("config", "FlowControl" + std::string(67, ' ') + "12\n");
  Settings s;
  readConfigKeys(path, keysFor(s, false), ConfigPolicy{false, true, false});
  EXPECT_EQ(s.flow, 1);  // '1' is character 79, '2' starts the next piece
}

TEST(ReadConfigKeys, EveryKeyVersusFirstKey) {
  TestDir dir;
  // A line starting with AB also starts with A, so key A matches it by prefix.
  std::string path = dir.write("config", "AB 3\n");
  int a = 0, ab = 0;
  std::vector<ConfigKey> keys = {{"A", [&](std::optional<int> v) { a = v.value_or(-1); }},
                                 {"AB", [&](std::optional<int> v) { ab = v.value_or(-1); }}};
  // With the second policy flag true, every matching key receives the value.
  readConfigKeys(path, keys, ConfigPolicy{false, true, false});
  EXPECT_EQ(a, 3);
  EXPECT_EQ(ab, 3);
  a = ab = 0;
  // With that flag false, only the first matching key in the list, A, is set.
  readConfigKeys(path, keys, ConfigPolicy{false, false, false});
  EXPECT_EQ(a, 3);
  EXPECT_EQ(ab, 0);
}

TEST(ReadConfigKeys, MissingFileChangesNothing) {
  Settings s;
  // Under the default policy no callback runs, so the sentinel stays.
  readConfigKeys("/nonexistent/config", keysFor(s, true), ConfigPolicy{});
  EXPECT_EQ(s.flow, -5);
}

}  // namespace
