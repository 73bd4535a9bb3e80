#pragma once

// Reading the class 2 modem's reports. Every text read here comes from the
// modem, and partly from the remote fax station, so each reader is bounded by
// the reply buffer and none uses the text as a format.

#include <cstddef>
#include <string>

#include "modem_caps.h"
#include "sender_context.h"

inline constexpr std::size_t kMaxRemoteIdLength = 255;

/// Reads up to eight decimal numbers separated by commas from `text` into
/// `out`, as a scan with "%d,%d,..." would: it stops at the first value that
/// is not there and leaves the rest of `out` as it was. The count read.
int scanParms(const char* text, SessionParms& out);

/// The answer to the session parameter query: the numbers from the reply's
/// first digit on. The count read (0 when the reply holds no digit).
int scanQueryReply(const char* reply, SessionParms& out);

/// A remote station's report ("+FDIS: 1,3,..."): the numbers behind the
/// report's name, its colon and blanks; without the name, behind the reply's
/// first word. The count read.
int scanRemoteReport(const char* reply, const char* name, SessionParms& out);

/// The code of a hang-up report ("+FHNG: 50", also "+FHNG:50"); false when
/// the reply holds no number there.
bool scanHangupCode(const char* reply, int& code);

/// The called station's identifier in a "+FCSI: ..." reply: from its first
/// blank (or behind the colon when it has none), the text from the first
/// letter, digit, ".", "," or "+" up to a line end or double quote, without
/// control characters and at most 255 characters; "*** UNKNOWN ***" when
/// there is no such character.
std::string scanRemoteId(const char* reply);

/// `text` cut at its first CR, LF or double quote, so that it can stand
/// between double quotes in a modem command.
std::string quotableText(const std::string& text);

/// The BR value for the fax rate code (11 .. 15) from the capabilities; an
/// empty capability keeps `current`; any other code takes C2Rate9600, else 2.
int bitRateFor(int faxRate, const ModemCapSlots& caps, int current);
