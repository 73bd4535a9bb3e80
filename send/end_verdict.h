#pragma once

// What the modem's answer to the end of a page (DLE ETX) or of the document
// ("AT+FET=2") tells. A page or a call counts as sent only on the modem's
// confirmation: silence, a reply cut short, ERROR, NO CARRIER or a hang-up
// report fail it, each with its final error.

#include <string>
#include <vector>

/// The texts of the reply's lines (CR, LF and blanks around them dropped,
/// lines without text skipped), as read into PortIOBuffer.
std::vector<std::string> replyLinesOf(const char* reply);

struct EndVerdict {
  bool confirmed = false;
  int finalError = 0;        // 0 when confirmed, else the reason
  bool noCarrier = false;    // the reason is NO CARRIER ("FAILED - NO CARRIER")
};

/// `readResult`: that of readReply (0 complete, above 0 cut short, -1 no
/// text at all); `lines`: replyLinesOf the reply.
///   no text within the wait: 9999; cut short: 154, or 171 when it ran to
///   kMaxReplyLines lines without its end; a hang-up report: its code
///   (kUnknownHangupCode when unreadable or out of range); ERROR: 194;
///   NO CARRIER: 151; any other end but OK: 171.
/// A page's end is confirmed by OK alone: a hang-up report there fails the
/// page whatever its code (0 included, as 9999).
EndVerdict judgePageEnd(int readResult, const std::vector<std::string>& lines);

/// The document's end is confirmed by a hang-up report with the code 0 or
/// one of 52 to 57, or without one by a good page status ("+FPTS:1") with
/// OK behind it; OK without that status fails with 171.
EndVerdict judgeDocumentEnd(int readResult, const std::vector<std::string>& lines);
