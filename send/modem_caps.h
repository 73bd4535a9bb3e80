#pragma once

// The modem capability database <home>/modems: every command text the sender
// sends to a modem comes from the entry read here. Entries are termcap-like:
// a header line MAKE:MODEL:REV, then body lines of name=value items separated
// by colons, ending with the first body line whose last character is a colon.
// strqtok stays although the reader scans with StrqTok: it is one of the
// modem library's named operations.

#include <array>
#include <string>

#include "sender_context.h"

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

/// One modem's capabilities, as the context keeps them: slot i holds the
/// decoded text of ModemCapNames[i], slot 0 its number in decimal; an empty
/// slot is unset (a value that decodes to nothing is never stored). Each text
/// is kept on its own, so no shared pool can be overrun by a long entry.
using ModemCapSlots = std::array<std::string, kModemCapCount>;

/// The number in slot 0 (OnBoardBuffer); 0 when unset.
long onBoardBufferOf(const ModemCapSlots& caps);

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
/// `caps`. Diagnostics go to the descriptor `logFd` (-1: the error stream)
/// by `verbosity`. 1 when an entry was found, 0 otherwise.
int igetModemCapsInto(const std::string& modem, ModemCapSlots& caps, const char* path, int verbosity, int logFd);

/// The sender's call: ctx.ModemCaps, its debug level and its debug log.
int igetModemCaps(SenderContext& ctx, const char* modem, const char* path);

/// A text with control characters shown as \b \t \n \f \r \E or ^X.
std::string showCapText(const std::string& text);
