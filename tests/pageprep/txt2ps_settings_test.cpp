/*
 * Tests how txt2ps settings are built up: the pitch and lines-per-inch tables, the integer
 * scanning, the command-line options, the configuration keys, finding the configuration directory
 * through a Vostrel file, and the geometry that fixGeometry derives. fields puts every member into
 * a tuple, so one comparison checks a whole settings value against a default-built value with a
 * few edits. Geometry calls applyOptions before fixGeometry, so values that were given explicitly
 * survive the derivation from the font size.
 */
#include "pageprep/txt2ps_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/test_dir.h"

namespace {

TEST(Txt2psSettings, AdvanceAndSpacingTables) {
  const int advances[] = {37, 33, 30, 27, 25, 23, 22, 20};  // pitch 10..17
  // Checks every pitch from 10 to 17 against the table, indexed by p - 10.
  for (int p = 10; p <= 17; ++p) EXPECT_EQ(advanceForPitch(p), advances[p - 10]) << "pitch " << p;
  const int spacings[] = {50, 42, 37, 33, 30};  // 6..10 lines per inch
  // Checks every lines-per-inch value from 6 to 10, indexed by n - 6.
  for (int n = 6; n <= 10; ++n) EXPECT_EQ(spacingForLpi(n), spacings[n - 6]) << "lpi " << n;
}

// Leading white space and a sign are accepted and trailing text is ignored. No digits at the
// start, or a value beyond int, gives nullopt.
TEST(Txt2psSettings, ScanLeadingIntReadsLikePercentD) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  };
  const std::vector<Case> cases = {
      {"20", 20}, {"20x", 20}, {" -3", -3}, {"+7", 7}, {"", std::nullopt}, {"x1", std::nullopt},
      {"99999999999", std::nullopt},  // beyond int: no number, so out of range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scanLeadingInt(c.text), c.expected);
  }
}

struct OptionCase {
  std::vector<const char*> args;
  Txt2psSettings expected;
};

// A default-built value with only the edited fields changed, so each row states just how it
// differs from the defaults.
Txt2psSettings with(void (*edit)(Txt2psSettings&)) {
  Txt2psSettings s;
  edit(s);
  return s;
}

// Every field, in the order of the struct, so that one comparison checks
// them all and a failure prints them side by side.
auto fields(const Txt2psSettings& s) {
  // Tuples compare member by member, and gtest prints both tuples whole when they differ.
  return std::make_tuple(s.landscape, s.pageHeight, s.pageWidth, s.tabWidth, s.linesPerPage, s.advance, s.spacing,
                         s.fontSize, s.wrap, s.wrapLength, s.linesGiven, s.pitchGiven, s.lpiGiven);
}

// A row's name: its options as typed.
std::string joined(const std::vector<const char*>& args) {
  std::string out;
  // Joins the arguments with single blanks, and an empty list reads "no options".
  for (const char* a : args) out += (out.empty() ? "" : " ") + std::string(a);
  return out.empty() ? "no options" : out;
}

// Out-of-range or missing values for -l, -p and -i keep the default but still set the matching
// "given" flag. A rejected -t, -s or -w number only keeps its default, and -w still turns wrapping
// on. Unknown options and a bare "-" change nothing.
TEST(Txt2psSettings, OptionTable) {
  const std::vector<OptionCase> cases = {
      {{"-ol"}, with([](Txt2psSettings& s) { s.landscape = true; s.pageHeight = 2550; s.pageWidth = 3300; })},
      {{"-ol", "-op"}, Txt2psSettings{}},  // the orientation chosen last counts
      {{"-t4"}, with([](Txt2psSettings& s) { s.tabWidth = 4; })},
      {{"-t17"}, Txt2psSettings{}},
      {{"-l20"}, with([](Txt2psSettings& s) { s.linesPerPage = 20; s.linesGiven = true; })},
      // out of range or missing: the default, but still given
      {{"-l133"}, with([](Txt2psSettings& s) { s.linesGiven = true; })},
      {{"-l"}, with([](Txt2psSettings& s) { s.linesGiven = true; })},
      {{"-p10"}, with([](Txt2psSettings& s) { s.advance = 37; s.pitchGiven = true; })},
      {{"-p9"}, with([](Txt2psSettings& s) { s.pitchGiven = true; })},
      {{"-i8"}, with([](Txt2psSettings& s) { s.spacing = 37; s.lpiGiven = true; })},
      {{"-i11"}, with([](Txt2psSettings& s) { s.lpiGiven = true; })},
      {{"-s24"}, with([](Txt2psSettings& s) { s.fontSize = 24; })},
      {{"-s3"}, Txt2psSettings{}},
      {{"-w"}, with([](Txt2psSettings& s) { s.wrap = true; })},
      {{"-w40"}, with([](Txt2psSettings& s) { s.wrap = true; s.wrapLength = 40; })},
      {{"-w5"}, with([](Txt2psSettings& s) { s.wrap = true; })},
      {{"-f10", "-x", "-"}, Txt2psSettings{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    std::vector<const char*> argv = {"txt2ps"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.push_back("file.txt");
    Txt2psSettings s;
    int next = applyOptions(s, static_cast<int>(argv.size()), argv.data(), 1);
    // applyOptions returns the index of the first argument it does not take, which here is the
    // file name at the end.
    EXPECT_EQ(next, static_cast<int>(argv.size()) - 1);
    EXPECT_EQ(fields(s), fields(c.expected));
  }
}

TEST(Txt2psSettings, OptionsStopAtTheFileName) {
  const char* argv[] = {"txt2ps", "-l20", "file.txt", "-l30"};
  Txt2psSettings s;
  // Options stop at the first non-option: the index 2 returned points at the file name, and the
  // -l30 after it is not applied.
  EXPECT_EQ(applyOptions(s, 4, argv, 1), 2);
  EXPECT_EQ(s.linesPerPage, 20);
}

TEST(Txt2psSettings, ConfigKeys) {
  struct Case {
    std::string config;
    Txt2psSettings expected;
  };
  // A later line of the same key overrides an earlier one. A key with no integer, or written as
  // "AscPitch=10", leaves the earlier value in place. A key counts only at the very start of a
  // line.
  const std::vector<Case> cases = {
      {"AscPortrait 0\n", with([](Txt2psSettings& s) { s.landscape = true; s.pageHeight = 2550; s.pageWidth = 3300; })},
      {"AscPortrait 0\nAscPortrait 1\n", Txt2psSettings{}},
      {"AscPgLen 20\n", with([](Txt2psSettings& s) { s.linesPerPage = 20; s.linesGiven = true; })},
      {"AscPgLen 200\n", with([](Txt2psSettings& s) { s.linesGiven = true; })},
      // a key without an integer keeps the value it had
      {"AscPgLen 20\nAscPgLen\nAscPitch=10\n", with([](Txt2psSettings& s) { s.linesPerPage = 20; s.linesGiven = true; })},
      {"AscPitch 15\nAscLpi 7\nAscTabstops 3\n",
       with([](Txt2psSettings& s) { s.advance = 23; s.pitchGiven = true; s.spacing = 42; s.lpiGiven = true; s.tabWidth = 3; })},
      {"AscWrap 1\n", with([](Txt2psSettings& s) { s.wrap = true; })},
      {"AscWrap 1\nAscWrap 0\n", Txt2psSettings{}},
      // keys count only at the start of a line
      {"# AscPgLen 20\n AscPgLen 20\nXAscPgLen 20\n", Txt2psSettings{}},
      // a 79-character piece ends the first part of a long line; the next piece starts with the key
      {std::string(79, '#') + "AscPgLen 30\n", with([](Txt2psSettings& s) { s.linesPerPage = 30; s.linesGiven = true; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    TestDir dir;
    Txt2psSettings s;
    applyAscConfigFile(s, dir.write("config", c.config));
    EXPECT_EQ(fields(s), fields(c.expected));
  }
}

TEST(Txt2psSettings, ReadAscConfigFindsTheHome) {
  TestDir dir;
  dir.write("config", "AscPgLen 33\n");
  // The Vostrel file names the home directory after leading blanks and before other words, and
  // readAscConfig then reads the config file found in that directory.
  std::string vostrel = dir.write("Vostrel", "  " + dir.path() + "   more words\n");
  Txt2psSettings s;
  readAscConfig(s, vostrel.c_str());
  EXPECT_EQ(s.linesPerPage, 33);

  Txt2psSettings untouched;
  // When no Vostrel file exists, the settings stay at their defaults.
  readAscConfig(untouched, dir.file("missing").c_str());
  EXPECT_EQ(fields(untouched), fields(Txt2psSettings{})) << "no Vostrel";
}

TEST(Txt2psSettings, Geometry) {
  struct Case {
    std::vector<const char*> args;
    int spacing, advance, lines;
  };
  // Without options the derivation gives spacing 50, advance 30 and 60 lines, and -s10 gives 47,
  // 26 and 64. A given -i, -p or -l replaces the matching derived value: -i8 sets spacing 37, from
  // which 83 lines follow. Landscape leaves room for 45 lines.
  const std::vector<Case> cases = {
      {{}, 50, 30, 60},
      {{"-s10"}, 47, 26, 64},
      {{"-s10", "-i8"}, 37, 26, 83},
      {{"-s10", "-p10"}, 47, 37, 64},
      {{"-s10", "-l40"}, 47, 26, 40},
      {{"-ol"}, 50, 30, 45},
      {{"-s24"}, 112, 54, 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    std::vector<const char*> argv = {"txt2ps"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Txt2psSettings s;
    applyOptions(s, static_cast<int>(argv.size()), argv.data(), 1);
    fixGeometry(s);
    EXPECT_EQ(s.spacing, c.spacing);
    EXPECT_EQ(s.advance, c.advance);
    EXPECT_EQ(s.linesPerPage, c.lines);
  }
}

}  // namespace
