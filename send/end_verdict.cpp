#include "end_verdict.h"

#include <cstring>

#include "class2_parse.h"
#include "error_texts.h"
#include "reply_lines.h"

namespace {

constexpr int kSilence = 9999;
constexpr int kCutShort = 154;
constexpr int kNoDecision = 171;
constexpr int kModemError = 194;
constexpr int kNoCarrier = 151;

bool isPostPageCode(int code) { return code == 0 || (code >= 52 && code <= 57); }

// The final error of a hang-up report line, and whether its code says the
// document arrived.
int hangupError(const std::string& line, bool& success) {
  int code = 0;
  success = false;
  if (!scanHangupCode(line.c_str(), code)) return kUnknownHangupCode;
  int error = finalErrorForHangup(code);
  success = error == code && isPostPageCode(code);
  return error;
}

// Is this a page status report of a page received well ("+FPTS:1", also
// with more values behind it)?
bool goodPageStatus(const std::string& line) {
  if (line.compare(0, 6, "+FPTS:") != 0) return false;
  SessionParms values{};
  return scanParms(line.c_str() + 6, values) >= 1 && values[0] == 1;
}

EndVerdict failed(int code, bool noCarrier = false) { return EndVerdict{false, code, noCarrier}; }

// What both ends share: no answer, a cut answer, a hang-up report, and the
// result codes other than OK. True when `out` holds the verdict; false when
// the reply ended with OK and no hang-up report.
bool commonVerdict(int readResult, const std::vector<std::string>& lines, bool pageEnd, EndVerdict& out) {
  for (const std::string& line : lines) {
    if (kindOfLine(line) != LineKind::HangUp) continue;
    bool success = false;
    int error = hangupError(line, success);
    if (pageEnd) out = failed(error == 0 ? kSilence : error);
    else out = success ? EndVerdict{true, 0, false} : failed(error);
    return true;
  }
  if (readResult < 0 || lines.empty()) {
    out = failed(kSilence);
    return true;
  }
  if (readResult > 0) {
    out = failed(lines.size() >= kMaxReplyLines ? kNoDecision : kCutShort);
    return true;
  }
  const std::string& last = lines.back();
  if (last == "OK") return false;
  if (last == "ERROR") out = failed(kModemError);
  else if (last == "NO CARRIER") out = failed(kNoCarrier, true);
  else out = failed(kNoDecision);
  return true;
}

}  // namespace

std::vector<std::string> replyLinesOf(const char* reply) {
  std::vector<std::string> lines;
  const char* p = reply;
  while (*p != '\0') {
    const char* end = std::strchr(p, '\n');
    std::size_t n = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    std::string line(p, n);
    std::size_t b = line.find_first_not_of(" \t\r");
    if (b != std::string::npos) lines.push_back(line.substr(b, line.find_last_not_of(" \t\r") - b + 1));
    p += n;
    if (*p == '\n') ++p;
  }
  return lines;
}

EndVerdict judgePageEnd(int readResult, const std::vector<std::string>& lines) {
  EndVerdict v;
  if (commonVerdict(readResult, lines, true, v)) return v;
  return EndVerdict{true, 0, false};
}

EndVerdict judgeDocumentEnd(int readResult, const std::vector<std::string>& lines) {
  EndVerdict v;
  if (commonVerdict(readResult, lines, false, v)) return v;
  for (const std::string& line : lines)
    if (goodPageStatus(line)) return EndVerdict{true, 0, false};
  return failed(kNoDecision);
}
