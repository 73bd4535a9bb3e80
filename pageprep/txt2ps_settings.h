#pragma once

// Settings of the text converter: defaults, the command-line options, the
// Asc* keys of <home>/config and the page geometry derived from them.
// Lengths are in 1/300 inch.

#include <optional>
#include <string>

struct Txt2psSettings {
  bool landscape = false;
  int pageHeight = 3300;
  int pageWidth = 2550;
  int tabWidth = 8;
  int linesPerPage = 55;  // replaced by the computed value unless given
  int advance = 30;       // character advance
  int spacing = 50;       // line spacing
  int fontSize = 12;      // points
  bool wrap = false;
  int wrapLength = 80;    // lines longer than this (line feed counted) are wrapped
  bool linesGiven = false;
  bool pitchGiven = false;
  bool lpiGiven = false;
};

inline constexpr int kDefaultWrapLength = 80;
inline constexpr int kMinWrapLength = 20;
inline constexpr int kMaxWrapLength = 250;

/// Advance for a pitch: 12000 / (p x 30) - 3.
int advanceForPitch(int pitch);
/// Spacing for lines per inch: 50 x (6.0 / n), single precision, truncated.
int spacingForLpi(int lpi);

/// The integer that "%d" reads from `text` (leading blanks, optional sign,
/// digits; whatever follows is ignored); none without digits or beyond int.
std::optional<int> scanLeadingInt(const char* text);

// Each setter does what its option and its configuration key do alike.
void setOrientation(Txt2psSettings& s, bool landscape);
void setTabWidth(Txt2psSettings& s, std::optional<int> n);
void setPageLength(Txt2psSettings& s, std::optional<int> n);
void setPitch(Txt2psSettings& s, std::optional<int> n);
void setLpi(Txt2psSettings& s, std::optional<int> n);
void setFontSize(Txt2psSettings& s, std::optional<int> n);
void setWrap(Txt2psSettings& s, bool on, std::optional<int> length);

/// Applies the option words from argv[first] on that begin with "-".
/// Returns the index of the first argument that is not an option.
int applyOptions(Txt2psSettings& s, int argc, const char* const* argv, int first);

/// Reads the Asc* keys of the configuration file at `configPath`.
/// A missing file leaves the settings as they are.
void applyAscConfigFile(Txt2psSettings& s, const std::string& configPath);

/// readAscConfig: the product home from the file at `vostrelPath` (at most
/// 480 characters), then <home>/config. No home: nothing changes.
void readAscConfig(Txt2psSettings& s, const char* vostrelPath);

/// Fixes spacing, advance and lines per page from the font size, unless
/// each was given.
void fixGeometry(Txt2psSettings& s);
