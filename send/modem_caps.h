#pragma once

// The modem capability database <home>/modems: every command text the sender
// sends to a modem comes from the entry read here. Entries are termcap-like:
// a header line MAKE:MODEL:REV, then body lines of name=value items separated
// by colons, ending with the first body line whose last character is a colon.

#include <array>
#include <cstdio>
#include <optional>
#include <string>

inline constexpr int kModemCapCount = 192;
inline constexpr std::size_t kModemCapValueMax = 256;  // decoded characters kept per value
inline constexpr std::size_t kModemCapsLineMax = 8191;  // characters read of a database line

/// The 192 capability names in slot order, then an empty entry.
extern const char* const ModemCapNames[kModemCapCount + 1];

/// The slots the sender uses.
enum ModemCap : int {
  OnBoardBuffer = 0,
  Make = 1,
  Model = 2,
  Rev = 3,
  Class2 = 6,
  ModemInit1 = 7,
  ModemInit2 = 8,
  CMDPrefix = 9,
  CMDSuffix = 10,
  DialPrefix = 13,
  DialTone = 15,
  FlowHardware = 72,
  FlowSoftware = 73,
  WaitForCD = 101,
  QuoteChar = 104,
  EndOfStream = 106,
  C2TxData = 168,
  C2TxPagePunctuation = 169,
  C2DCECapability = 175,
  C2LocalID = 178,
  C2DataBitOrder = 185,
  C2Rate2400 = 186,
  C2Rate4800 = 187,
  C2Rate9600 = 189,
  C2Rate12000 = 190,
  C2Rate14400 = 191,
};

/// One modem's capabilities. Slot 0 holds a number, every other slot a text
/// or nothing. Each text is kept on its own, so there is no shared pool that
/// a long entry could overrun.
class ModemCaps {
 public:
  void clear();
  bool isSet(int slot) const;
  /// The slot's text, or an empty text when unset.
  const std::string& text(int slot) const;
  const char* c_str(int slot) const { return text(slot).c_str(); }
  void setText(int slot, const std::string& value);
  void unset(int slot);
  long onBoardBuffer() const { return onBoardBuffer_; }
  void setOnBoardBuffer(long v) { onBoardBuffer_ = v; onBoardSet_ = true; }

 private:
  std::array<std::optional<std::string>, kModemCapCount> slot_;
  long onBoardBuffer_ = 0;
  bool onBoardSet_ = false;
};

/// Slot of the first capability name, in slot order, that begins with
/// `name` (an empty name gives slot 0); -1 when none does.
int findModemCapSlot(const std::string& name);

/// Decodes a capability value: \E \e \b \f \l \n \r \s \t \0 escapes, a
/// backslash before any other character gives that character, ^X gives the
/// control code (nothing above 26 or at 0). At most 256 characters are kept.
std::string setMCap(const std::string& value);

/// Tokenizer of the database's body lines. A backslash makes the next
/// character ordinary (both stay in the token); an empty token or a lone
/// backslash ends the scan, as does the end of the text. Works in place.
class StrqTok {
 public:
  explicit StrqTok(char* text) : pos_(text) {}
  char* next(const char* delims);

 private:
  char* pos_;
};

/// One scan at a time over a text, as the database reader uses it: a text
/// starts a new scan, none continues the previous one.
char* strqtok(char* text, const char* delims);

/// Reads the entry of `modem` ("MAKE[,MODEL[,REV]]") from the database at
/// `path` (none: <home>/modems, the home read afresh from /etc/Vostrel) into
/// `caps`. Diagnostics go to `log` (none: stderr) by `verbosity`. 1 when an
/// entry was found, 0 otherwise.
int igetModemCaps(const std::string& modem, ModemCaps& caps, const char* path, int verbosity, std::FILE* log);

/// The same over an open database stream; `path` only names it in the log.
int readModemCaps(std::FILE* db, const std::string& path, const std::string& modem, ModemCaps& caps,
                  int verbosity, std::FILE* log);

/// A text with control characters shown as \b \t \n \f \r \E or ^X.
std::string showCapText(const std::string& text);
