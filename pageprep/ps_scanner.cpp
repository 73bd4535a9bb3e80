#include "ps_scanner.h"

void PsScanner::feed(std::string_view text) {
  for (char c : text) step(c);
}

void PsScanner::step(char c) {
  switch (mode_) {
    case Mode::kCode:
      if (c == '%') {
        mode_ = Mode::kComment;
      } else if (c == '(') {
        mode_ = Mode::kString;
        depth_ = 1;
      } else if (c == '<') {
        mode_ = Mode::kAngle;
      }
      break;
    case Mode::kComment:
      if (c == '\n' || c == '\r' || c == '\f') mode_ = Mode::kCode;
      break;
    case Mode::kString:
      if (c == '\\') mode_ = Mode::kStringEscape;
      else if (c == '(') ++depth_;
      else if (c == ')' && --depth_ == 0) mode_ = Mode::kCode;
      break;
    case Mode::kStringEscape:
      mode_ = Mode::kString;
      break;
    case Mode::kAngle:
      // "<<" opens a dictionary, "<~" an ASCII85 string, any other "<" a
      // hexadecimal string (whose first character this may already be).
      if (c == '<') mode_ = Mode::kCode;
      else if (c == '~') mode_ = Mode::kAscii85;
      else mode_ = c == '>' ? Mode::kCode : Mode::kHex;
      break;
    case Mode::kHex:
      if (c == '>') mode_ = Mode::kCode;
      break;
    case Mode::kAscii85:
      if (c == '~') mode_ = Mode::kAscii85Tilde;
      break;
    case Mode::kAscii85Tilde:
      if (c == '>') mode_ = Mode::kCode;
      else if (c != '~') mode_ = Mode::kAscii85;
      break;
  }
}
