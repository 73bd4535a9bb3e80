/*
 * Turns the viewer's command line, and the command texts a client writes into a property, into
 * calls on a ServerCommandTarget. SplitPropertyCommands cuts the property bytes into NUL-ended
 * texts. RunServerCommand takes word 1 of each text as the command and reads its arguments with
 * CommandWord and CommandNumber, which split the whole text again on every call.
 */
#include "help/server_protocol.h"

#include <climits>
#include <string_view>

#include "common/numbers.h"

namespace {

constexpr std::size_t kClientWindowStart = 12;  // the length of "-SHelpServer"

bool IsServerSwitch(const std::string& line) {
  return line.size() >= 2 && (line[0] == '-' || line[0] == '/') && (line[1] == 's' || line[1] == 'S');
}

// The position just after the word that begins at `pos`: a quoted word
// ends after its closing quote, any other at the next blank.
std::size_t SkipWord(const std::string& s, std::size_t pos) {
  if (pos < s.size() && s[pos] == '"') {
    std::size_t close = s.find('"', pos + 1);
    return close == std::string::npos ? s.size() : close + 1;
  }
  std::size_t blank = s.find(' ', pos);
  return blank == std::string::npos ? s.size() : blank;
}

}  // namespace

ViewerArguments SplitArguments(const std::string& commandLine) {
  ViewerArguments a;
  if (IsServerSwitch(commandLine))
    a.serverString = commandLine.substr(2);
  else
    a.helpFileName = commandLine;
  return a;
}

uint32_t ClientWindowFromCommandLine(const std::string& commandLine) {
  std::size_t dot = commandLine.find('.');
  // A dot before index 12 leaves no room for the prefix and counts as no client; otherwise the
  // digits are read from index 12 up to the dot.
  if (dot == std::string::npos || dot < kClientWindowStart) return 0;
  std::string_view digits(commandLine.data() + kClientWindowStart, dot - kClientWindowStart);
  long value = readLeadingNumber(digits, NumberBlanks::kNone, NumberSign::kNone).value;
  return value > static_cast<long>(UINT32_MAX) ? 0 : static_cast<uint32_t>(value);
}

std::string StripBrackets(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '[' && c != ']') out.push_back(c);
  return out;
}

std::string CommandWord(const std::string& command, int n) {
  const std::string s = StripBrackets(command);
  std::size_t pos = 0;
  // Each pass moves pos past the current word (a quoted word ends after its closing quote) and
  // then past the run of blanks. For `OPENFILE "a b" 1`, word 3 moves pos 0→9→15 and returns "1";
  // if there are no more blanks, the result is an empty word.
  for (int i = 1; i < n; ++i) {
    std::size_t end = SkipWord(s, pos);
    std::size_t blank = s.find(' ', end);
    if (blank == std::string::npos) return std::string();
    pos = s.find_first_not_of(' ', blank);
    if (pos == std::string::npos) pos = s.size();
  }
  if (pos < s.size() && s[pos] == '"') {
    std::size_t close = s.find('"', pos + 1);
    return s.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
  }
  std::size_t blank = s.find(' ', pos);
  return s.substr(pos, blank == std::string::npos ? std::string::npos : blank - pos);
}

int32_t CommandNumber(const std::string& word) {
  return clampToInt(readLeadingNumber(word).value);
}

std::vector<std::string> SplitPropertyCommands(const char* bytes, std::size_t length, bool cut) {
  std::vector<std::string> commands;
  std::size_t pos = 0;
  // A NUL at pos is an empty text and ends the list even if bytes follow, so "A\0\0B" gives only
  // "A".
  while (pos < length && bytes[pos] != '\0') {
    std::size_t end = pos;
    while (end < length && bytes[end] != '\0') ++end;
    if (end == length && cut) break;  // the rest of this command was not read
    commands.emplace_back(bytes + pos, end - pos);
    pos = end + 1;
  }
  return commands;
}

int ClampWindowSize(int32_t v) {
  if (v < 1) return 1;
  return v > 32767 ? 32767 : v;
}

bool RunServerCommand(const std::string& command, ServerCommandTarget& target) {
  // Command words compare case-sensitively, so only upper-case words run.
  const std::string word = CommandWord(command, 1);
  auto arg = [&command](int n) { return CommandWord(command, n); };
  auto num = [&command](int n) { return CommandNumber(CommandWord(command, n)); };
  if (word == "OPENFILE") {
    std::string path = arg(2);
    int show = num(3);
    target.OpenHelpFile(path);
    // A non-zero third word restores the main frame and shows the page; 0 only loads the file.
    if (show != 0) {
      target.ShowMainFrame(9);
      target.ShowFrame(1);
    }
  } else if (word == "JUMPTONUMBER") {
    int32_t n = num(2);
    target.ShowMainFrame(9);
    target.JumpToNumber(n);
    target.ShowFrame(1);
  } else if (word == "JUMPTOSTRING") {
    std::string name = arg(2);
    if (!name.empty() && name.back() == '#') name.pop_back();
    target.ShowMainFrame(9);
    target.JumpToName(name);
    target.ShowFrame(1);
  } else if (word == "CLOSE") {
    target.Close();
  } else if (word == "MOVE") {
    // Only the sizes are clamped, while x and y pass through as read: a width of 0 becomes 1 and
    // 40000 becomes 32767.
    target.MoveFrame(num(2), num(3), ClampWindowSize(num(4)), ClampWindowSize(num(5)));
  } else if (word == "SHOW") {
    target.ShowFrame(1);
    target.ShowMainFrame(num(2));
  } else if (word == "CAPTION") {
    target.SetCaption(arg(2));
  } else {
    return false;
  }
  return true;
}
