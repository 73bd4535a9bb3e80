/*
 * Turns option words and configuration keys into settings through shared setters. Each setter
 * clamps its number to a range or falls back to a default. fixGeometry then derives spacing,
 * advance and lines per page from the font size wherever they were not given. The converter calls
 * readAscConfig before applyOptions, so options override the configuration file.
 */
#include "txt2ps_settings.h"

#include <cassert>

#include "common/config_file.h"
#include "common/product_home.h"

// Pitch 12 gives 12000 / 360 = 33, less 3, which is 30; pitch 10 gives 37 and pitch 17 gives 20.
int advanceForPitch(int pitch) { return 12000 / (pitch * 30) - 3; }

// 6 lines per inch gives 50; 8 gives 37.5, truncated to 37.
int spacingForLpi(int lpi) {
  float ratio = 6.0f / static_cast<float>(lpi);
  return static_cast<int>(50 * ratio);
}

std::optional<int> scanLeadingInt(const char* text) {
  // "%d" on the text is "%*s %d" on a word, a blank and the text.
  return scanKeyValue((std::string("x ") + text).c_str());
}

namespace {
int inRangeOr(std::optional<int> n, int lo, int hi, int fallback) {
  return (n && *n >= lo && *n <= hi) ? *n : fallback;
}
}  // namespace

void setOrientation(Txt2psSettings& s, bool landscape) {
  s.landscape = landscape;
  s.pageHeight = landscape ? 2550 : 3300;
  s.pageWidth = landscape ? 3300 : 2550;
}

void setTabWidth(Txt2psSettings& s, std::optional<int> n) { s.tabWidth = inRangeOr(n, 1, 16, 8); }

// A number outside 1 to 132, or none at all, gives 55 yet still counts as given, so fixGeometry
// keeps it.
void setPageLength(Txt2psSettings& s, std::optional<int> n) {
  s.linesPerPage = inRangeOr(n, 1, 132, 55);
  s.linesGiven = true;
}

void setPitch(Txt2psSettings& s, std::optional<int> n) {
  s.advance = advanceForPitch(inRangeOr(n, 10, 17, 12));
  s.pitchGiven = true;
}

void setLpi(Txt2psSettings& s, std::optional<int> n) {
  s.spacing = spacingForLpi(inRangeOr(n, 6, 10, 6));
  s.lpiGiven = true;
}

void setFontSize(Txt2psSettings& s, std::optional<int> n) { s.fontSize = inRangeOr(n, 4, 24, 12); }

void setWrap(Txt2psSettings& s, bool on, std::optional<int> length) {
  s.wrap = on;
  s.wrapLength = inRangeOr(length, kMinWrapLength, kMaxWrapLength, kDefaultWrapLength);
}

int applyOptions(Txt2psSettings& s, int argc, const char* const* argv, int first) {
  int i = first;
  // Stops at the first word that does not begin with "-"; a lone "-" is skipped.
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const char* word = argv[i];
    if (word[1] == '\0') continue;
    const char* number = word + 2;
    switch (word[1]) {
      case 'i': setLpi(s, scanLeadingInt(number)); break;
      case 'l': setPageLength(s, scanLeadingInt(number)); break;
      // Only "-ol" selects landscape; any other "-o" word selects portrait.
      case 'o': setOrientation(s, word[2] == 'l'); break;
      case 'p': setPitch(s, scanLeadingInt(number)); break;
      case 's': setFontSize(s, scanLeadingInt(number)); break;
      case 't': setTabWidth(s, scanLeadingInt(number)); break;
      // Without a number, the wrap length falls back to 80.
      case 'w': setWrap(s, true, scanLeadingInt(number)); break;
      default: break;  // -f (font) and unknown letters do nothing
    }
  }
  return i;
}

void applyAscConfigFile(Txt2psSettings& s, const std::string& configPath) {
  // A key line without an integer sets nothing: the setting keeps its value.
  auto with = [](auto fn) {
    return [fn](std::optional<int> v) {
      if (v) fn(*v);
    };
  };
  // AscPortrait 0 turns landscape on. AscWrap passes no length, so it resets the wrap length to
  // 80.
  std::vector<ConfigKey> keys = {
      {"AscPortrait", with([&s](int v) { setOrientation(s, v == 0); })},
      {"AscPitch", with([&s](int v) { setPitch(s, v); })},
      {"AscLpi", with([&s](int v) { setLpi(s, v); })},
      {"AscWrap", with([&s](int v) { setWrap(s, v != 0, std::nullopt); })},
      {"AscTabstops", with([&s](int v) { setTabWidth(s, v); })},
      {"AscPgLen", with([&s](int v) { setPageLength(s, v); })},
  };
  readConfigKeys(configPath, keys, ConfigPolicy{});
}

void readAscConfig(Txt2psSettings& s, const char* vostrelPath) {
  auto home = readProductHome(vostrelPath, kMaxHomeLength);
  if (!home) return;
  applyAscConfigFile(s, *home + "/config");
}

void fixGeometry(Txt2psSettings& s) {
  if (s.fontSize != 12) {
    // Font size 10, for example, gives spacing 50 - 3 = 47 and advance 26.
    if (!s.lpiGiven) s.spacing = 5 * s.fontSize - s.fontSize / 3;
    if (!s.pitchGiven) s.advance = 2 * s.fontSize + 6;
  }
  assert(s.spacing > 0);  // 30 to 50 from lines per inch, 19 to 112 from the font size
  // Portrait with spacing 50 gives 3300 / 50 - 6 = 60 lines; landscape gives 2550 / 50 - 6 = 45.
  if (!s.linesGiven) s.linesPerPage = s.pageHeight / s.spacing - 6;
}
