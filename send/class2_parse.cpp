/*
 * Parses fields out of modem reply texts. Each reader finds its starting point by searching or
 * skipping, then scanParms reads the comma-separated numbers. scanRemoteId, quotableText and
 * bitRateFor extract or bound single values.
 */
#include "class2_parse.h"

#include <cctype>
#include <cstring>

#include "common/job_name.h"
#include "common/numbers.h"

namespace {

// These are the same six characters that isspace treats as blank in the C locale.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

int scanParms(const char* text, SessionParms& out) {
  const char* p = text;
  int count = 0;
  // With "1,3,2" it stores three values and returns 3; a missing comma or number ends the scan.
  for (; count < 8; ++count) {
    if (count > 0) {
      if (*p != ',') break;
      ++p;
    }
    if (!scanInt(p, out[count])) break;
  }
  return count;
}

int scanQueryReply(const char* reply, SessionParms& out) {
  const char* p = reply;
  while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
  return *p == '\0' ? 0 : scanParms(p, out);
}

int scanRemoteReport(const char* reply, const char* name, SessionParms& out) {
  const char* p = std::strstr(reply, name);
  if (p != nullptr) {
    p += std::strlen(name);
    if (*p == ':') ++p;
  } else {
    // "%*s": skip blanks, then one word.
    p = reply;
    while (isBlank(*p)) ++p;
    while (*p != '\0' && !isBlank(*p)) ++p;
  }
  return scanParms(p, out);
}

bool scanHangupCode(const char* reply, int& code) {
  const char* p = std::strstr(reply, "+FHNG");
  if (p == nullptr) return false;
  // Five is the length of "+FHNG"; on failure `code` is left unchanged.
  p += 5;
  if (*p == ':') ++p;
  int v = 0;
  if (!scanInt(p, v)) return false;
  code = v;
  return true;
}

std::string scanRemoteId(const char* reply) {
  // Without a blank, the start falls to the first colon after "+FCSI", or else to the reply's
  // first colon, and otherwise to the reply's beginning.
  const char* p = std::strchr(reply, ' ');
  if (p == nullptr) {
    const char* name = std::strstr(reply, "+FCSI");
    const char* colon = std::strchr(name != nullptr ? name : reply, ':');
    p = colon != nullptr ? colon + 1 : reply;
  }
  auto starts = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ',' || c == '+';
  };
  while (*p != '\0' && !starts(*p)) ++p;
  if (*p == '\0') return "*** UNKNOWN ***";
  std::string id;
  // The 255 limit counts kept characters, so dropped control bytes do not use it up.
  for (; *p != '\0' && *p != '\n' && *p != '\r' && *p != '"' && id.size() < kMaxRemoteIdLength; ++p) {
    if (!isControlByte(static_cast<unsigned char>(*p))) id.push_back(*p);
  }
  return id;
}

std::string quotableText(const std::string& text) {
  // When there is no such character, find_first_of gives npos and the whole text is kept.
  return text.substr(0, text.find_first_of("\r\n\""));
}

int bitRateFor(int faxRate, const ModemCapSlots& caps, int current) {
  int slot = -1;
  switch (faxRate) {
    case 11: slot = C2Rate2400; break;
    case 12: slot = C2Rate4800; break;
    case 13: slot = C2Rate9600; break;
    case 14: slot = C2Rate12000; break;
    case 15: slot = C2Rate14400; break;
    default: break;
  }
  // A capability's decimal value, 0 when it holds no number (as atoi).
  auto valueOf = [&caps](int s) {
    int value = 0;
    const char* p = caps[s].c_str();
    scanInt(p, value);
    return value;
  };
  // Rate code 13 reads the C2Rate9600 capability, and an empty one keeps `current`. Any other code
  // takes that capability's value, or 2 when it is empty.
  if (slot >= 0) return caps[slot].empty() ? current : valueOf(slot);
  return caps[C2Rate9600].empty() ? 2 : valueOf(C2Rate9600);
}
