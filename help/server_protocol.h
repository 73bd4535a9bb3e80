#pragma once

// The help-server protocol as plain text rules: the command line's server
// string and client window, the command texts that a client writes into
// the viewer's property, their words and numbers, and which operations a
// command asks for. Nothing here touches X.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The command line split into a help-file name and a server string; at most
// one of them is not empty.
struct ViewerArguments {
  std::string helpFileName;
  std::string serverString;
  bool Standalone() const { return serverString.empty(); }
};

// "-s..." or "/S..." (either case) gives the server string from the third
// character on; anything else is the help-file name, whole.
ViewerArguments SplitArguments(const std::string& commandLine);

// The client's window id from a command line of the form
// "-SHelpServer<window>.<anything>": the decimal digits from the thirteenth
// character up to the first non-digit, at the latest up to the first ".".
// 0 (no client) without a ".", with the first "." before the thirteenth
// character, and for a number that does not fit 32 bits.
uint32_t ClientWindowFromCommandLine(const std::string& commandLine);

// The text without its "[" and "]" characters.
std::string StripBrackets(const std::string& text);

// Word n (from 1) of a command, brackets dropped. Words are separated by
// blanks (not tabs); runs of blanks between words count as one, but a
// leading blank makes word 1 empty. A word that begins with a double quote
// runs to the next double quote (or the end) and may hold blanks; such a
// quoted word counts as one word when later words are counted.
std::string CommandWord(const std::string& command, int n);

// A decimal number as the protocol reads it: optional blanks, an optional
// sign, the leading digits; anything else 0. Clamped to 32 bits.
int32_t CommandNumber(const std::string& word);

// The most of a command property that the viewer reads at one message. A
// command is a word and a path, topic name or title: a path is at most
// 4096 bytes, so this holds a dozen of the longest commands at once, while a
// client that writes megabytes costs the viewer no more than this.
constexpr std::size_t kMaxCommandPropertyBytes = 64 * 1024;

// The commands of a property's bytes: texts ended by NUL, in order, up to
// the end of the bytes or the first empty text; a last text without its
// NUL counts too, unless the bytes were `cut` from a longer property.
std::vector<std::string> SplitPropertyCommands(const char* bytes, std::size_t length, bool cut = false);

// What a command asks the viewer to do.
class ServerCommandTarget {
 public:
  virtual ~ServerCommandTarget() = default;
  virtual int OpenHelpFile(const std::string& path) = 0;
  virtual int JumpToNumber(int32_t n) = 0;
  virtual int JumpToName(const std::string& name) = 0;
  // The main frame's show with a show mode (9 restore, 2/6/7 iconic...).
  virtual void ShowMainFrame(int mode) = 0;
  // Raises the window and shows the page (1) or hides the page (0).
  virtual void ShowFrame(int show) = 0;
  // Ends the event loop without an end message to the client.
  virtual void Close() = 0;
  virtual void MoveFrame(int x, int y, int width, int height) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

// Window sizes that X accepts: 1 to 32767.
int ClampWindowSize(int32_t v);

// Runs one command on the target; returns false when the command word is
// not one of the seven (then nothing happens).
bool RunServerCommand(const std::string& command, ServerCommandTarget& target);
