#include "reply_lines.h"

#include <strings.h>

#include <cstring>

namespace {

// Result codes that end a reply; CONNECT also with a speed behind it.
const char* const kFinalResults[] = {"OK",        "ERROR",        "NO CARRIER", "BUSY", "NO DIALTONE",
                                     "NO DIAL TONE", "NO ANSWER", "VOICE",      "FAX"};

std::string trimmed(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

bool sameCommand(const std::string& line, const std::string& command) {
  std::string a = trimmed(line), b = trimmed(command);
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

bool isFlowControlByte(unsigned char c) { return c == 0x11 || c == 0x12 || c == 0x13; }

LineKind kindOfLine(const std::string& text) {
  std::string t = trimmed(text);
  if (t.compare(0, 5, "+FHNG") == 0) return LineKind::HangUp;
  if (t.compare(0, 7, "CONNECT") == 0) return LineKind::Final;
  for (const char* r : kFinalResults)
    if (t == r) return LineKind::Final;
  return LineKind::Info;
}

void ReplyLines::keep(unsigned char c) {
  if (kept_.size() < capacity_) kept_.push_back(static_cast<char>(c));
}

ReplyLines::Event ReplyLines::feed(unsigned char c) {
  // A NUL is no reply text either: with c_iflag 0 a framing error or a line
  // break on the cable reads as one.
  if (c == 0 || isFlowControlByte(c)) return Event::None;
  // The echo's own line end goes with it.
  if (afterEcho_ && (c == '\r' || c == '\n')) return Event::None;
  afterEcho_ = false;
  if (c == '\n') {
    keep(c);
    if (current_.empty()) return Event::None;
    echo_.clear();  // the first line with text was not the echo
    lineStart_ = kept_.size();
    last_ = current_;
    lastKind_ = kindOfLine(current_);
    if (current_.size() > lineLimit_) ++cut_;
    current_.clear();
    ++lines_;
    return Event::Line;
  }
  if (c == '\r') {
    keep(c);
    return Event::None;
  }
  // The whole line decides its kind (a limit of 6 must not turn "CONNECT"
  // into no result); only the first lineLimit characters are kept.
  if (current_.size() < capacity_) current_.push_back(static_cast<char>(c));
  if (current_.size() <= lineLimit_) keep(c);
  // The echo ends where the command does: a modem echoes the command's CR
  // at once but may send the answer's CR LF many seconds later (a dial).
  if (!echo_.empty() && sameCommand(current_, echo_)) {
    echo_.clear();
    kept_.resize(lineStart_);
    current_.clear();
    afterEcho_ = true;
  }
  return Event::None;
}

bool ReplyReading::feed(unsigned char c) {
  if (done_) return true;
  if (lines_.feed(c) != ReplyLines::Event::Line) return false;
  LineKind kind = lines_.lastKind();
  if (scope_ == Scope::OneLine || kind == LineKind::Final) done_ = true;
  if (kind == LineKind::HangUp) hungUp_ = true;
  if (!done_ && lines_.lines() >= kMaxReplyLines) done_ = tooLong_ = true;
  return done_;
}

ReplyReading::Wait ReplyReading::nextWait() const {
  return lines_.inLine() || hungUp_ ? Wait::Gap : Wait::FirstByte;
}

ReplyReading::State ReplyReading::state() const {
  if (tooLong_) return State::Partial;
  if (done_ || (hungUp_ && !lines_.inLine())) return State::Complete;
  if (lines_.lines() > 0 || lines_.inLine()) return State::Partial;
  return State::Nothing;
}
