#include "ps_scanner.h"

#include <cctype>

namespace {

// Longer words are no name the scanner looks for; their end is enough.
constexpr std::size_t kLongestWord = 16;

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }

bool isDelimiter(char c) {
  switch (c) {
    case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}': case '/': case '%':
      return true;
    default:
      return false;
  }
}

// Bytes 128 to 159 begin a binary token in program text.
bool beginsBinaryToken(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u >= 128 && u <= 159;
}

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void PsScanner::feed(std::string_view text) {
  for (char c : text) step(c);
}

// A word of program text ends: it may begin or go on with the reading of
// the program's own text.
void PsScanner::endWord() {
  if (word_.empty()) return;
  std::string word;
  word.swap(word_);
  switch (reading_) {
    case Reading::kNone:
      if (word != "currentfile") return;
      // Inside a procedure it reads wherever the procedure runs.
      if (braces_ > 0) mode_ = Mode::kUnknown;
      else reading_ = Reading::kCurrentFile;
      return;
    case Reading::kCurrentFile:
      reading_ = Reading::kNone;
      if (word == "/ASCII85Decode") reading_ = Reading::kAscii85Filter;
      else if (word == "/ASCIIHexDecode") reading_ = Reading::kHexFilter;
      else if (word == "eexec") {
        mode_ = Mode::kEexec;
        eexecDigits_ = 0;
      } else {
        mode_ = Mode::kUnknown;
      }
      return;
    case Reading::kAscii85Filter:
    case Reading::kHexFilter:
      // The data follows the words that read it, and ends where its
      // encoding ends.
      if (word == "filter") mode_ = reading_ == Reading::kAscii85Filter ? Mode::kAscii85 : Mode::kHex;
      else mode_ = Mode::kUnknown;
      reading_ = Reading::kNone;
      return;
  }
}

void PsScanner::stepCode(char c) {
  if (beginsBinaryToken(c)) {
    mode_ = Mode::kUnknown;
    return;
  }
  if (!isWhite(c) && !isDelimiter(c)) {
    if (word_.size() < kLongestWord) word_.push_back(c);
    else word_.back() = '.';  // too long to be a word looked for
    return;
  }
  if (c == '/' && word_ == "/") {
    word_.push_back(c);  // "//name"
    return;
  }
  endWord();
  if (mode_ != Mode::kCode) return;  // the reading of data began
  if (reading_ != Reading::kNone && !isWhite(c) && c != '/') {
    mode_ = Mode::kUnknown;  // `currentfile` takes an operand the scanner does not follow
    return;
  }
  switch (c) {
    case '/': word_ = "/"; break;
    case '%': mode_ = Mode::kComment; break;
    case '(': mode_ = Mode::kString; depth_ = 1; break;
    case '<': mode_ = Mode::kAngle; break;
    case '{': ++braces_; break;
    case '}': if (braces_ > 0) --braces_; break;
    default: break;
  }
}

// A hexadecimal section holds digits and white space; its first four
// characters tell it from a binary one, which may hold any byte.
void PsScanner::eexecByte(char c) {
  if (isWhite(c)) return;
  if (isHexDigit(c)) {
    ++eexecDigits_;
    return;
  }
  if (eexecDigits_ < 4) {
    mode_ = Mode::kUnknown;
    return;
  }
  mode_ = Mode::kCode;
  stepCode(c);
}

void PsScanner::step(char c) {
  switch (mode_) {
    case Mode::kCode:
      stepCode(c);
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
    case Mode::kEexec:
      eexecByte(c);
      break;
    case Mode::kUnknown:
      break;
  }
}
