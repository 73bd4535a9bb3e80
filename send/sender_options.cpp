/*
 * Turns the command line's option tokens into the run's settings, and refuses bad arguments before
 * anything is opened with them. findRefusedArgument checks the whole token list. The five passes
 * each walk that same list and pick out only their own options, so a later pass overrides an
 * earlier one whatever the command-line order. applyClamps puts out-of-range values back to their
 * defaults. All splitting goes through tokens, which acts like strtok: runs of delimiters give no
 * empty pieces, and at most a given count of pieces is kept.
 */
#include "sender_options.h"

#include <cctype>
#include <cstring>

#include "combined_fax_file.h"
#include "common/numbers.h"
#include "debug_log.h"
#include "devices_line.h"
#include "sender_context.h"

namespace {

// Prefix of every debug line the passes write.
constexpr const char* kMain = "\nMain: ";

// strtok over `text` with the delimiter set `delims`: the non-empty pieces.
std::vector<std::string> tokens(const std::string& text, const char* delims, std::size_t max) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size() && out.size() < max) {
    while (i < text.size() && std::strchr(delims, text[i]) != nullptr) ++i;
    std::size_t start = i;
    while (i < text.size() && std::strchr(delims, text[i]) == nullptr) ++i;
    // Needed when text ends in delimiters: the last skip leaves start equal to i, and nothing is
    // added.
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// Each byte goes through as unsigned char, so bytes above 127 are never seen as negative.
bool hasControl(const std::string& s) {
  for (unsigned char c : s)
    if (isControlByte(c)) return true;
  return false;
}

}  // namespace

// Saturates instead of wrapping: "99999999999" becomes INT_MAX, which the range checks then see as
// too large.
int readNumber(const std::string& text) {
  return clampToInt(readLeadingNumber(text).value);
}

std::string firstJobWord(const std::string& argument) {
  // A limit of 1 stops tokens after the first word, so the rest of the argument is never split.
  auto words = tokens(argument, std::string(kJobWordSeparators).c_str(), 1);
  return words.empty() ? std::string() : words[0];
}

std::vector<std::string> splitDataNames(const std::string& jobWord) {
  // Only the first 20 names are kept and the rest are dropped without notice; "a::b" gives two
  // names.
  return tokens(jobWord, ":", kMaxDataFiles);
}

std::vector<std::string> splitNumbers(const std::string& argument) {
  // For example, 5551234:5559876 "x" gives three pieces, and isDialableNumber later refuses "x".
  return tokens(argument, " :\n\"", kMaxNumbers);
}

std::string cutLocalId(const std::string& argument) {
  // find_first_of gives npos when no stop character occurs, and substr(0, npos) keeps the whole
  // argument. The 255-character cut comes after, so AB"CD gives "AB".
  std::string id = argument.substr(0, argument.find_first_of("\r\n\""));
  if (id.size() > static_cast<std::size_t>(kMaxLocalIdLength)) id.resize(kMaxLocalIdLength);
  return id;
}

std::string portPathOf(const std::string& name) {
  // Comparing the first 5 characters also works for shorter names: "tty" compares unequal and
  // becomes "/dev/tty".
  return name.compare(0, 5, "/dev/") == 0 ? name : "/dev/" + name;
}

std::string baseNameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // A trailing slash gives an empty name: "/dev/" yields "".
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isValidPortPath(const std::string& path) {
  // Refuses "/dev/" (nothing after the last slash) and any path with a control byte before it
  // looks at components.
  if (path.empty() || baseNameOf(path).empty() || hasControl(path)) return false;
  // Splitting at "/" drops empty pieces, so "//" passes. "/dev/../x" is refused by its ".." piece,
  // while "..." or "a.." pass.
  for (const std::string& part : tokens(path, "/", SIZE_MAX))
    if (part == "..") return false;
  return true;
}

bool isDialableNumber(const std::string& number) {
  // Dial modifiers count toward the 11: "1234567890,5" has 12 characters and is refused.
  if (number.empty() || number.size() > static_cast<std::size_t>(kMaxNumberLength)) return false;
  for (char c : number)
    if (!std::isdigit(static_cast<unsigned char>(c)) && std::strchr("*#,WwPpTt!@", c) == nullptr) return false;
  return true;
}

// Returns the first fault in command-line order. Each token is checked on its own, so a valid
// later -x does not excuse an invalid earlier one.
std::optional<std::string> findRefusedArgument(const std::vector<OptionToken>& list, const std::string& home) {
  for (const OptionToken& t : list) {
    const std::string& a = t.argument;
    switch (t.option) {
      case 'x': {
        std::string word = firstJobWord(a);
        if (word.empty()) break;  // an empty -x sets nothing
        switch (jobNameFault(word)) {
          case JobNameFault::kNone: break;
          case JobNameFault::kNotPlain: return "-x: the job name must be a plain file name";
          case JobNameFault::kSendersOwnLog: return "-x: the job name is taken by the sender's own files";
          case JobNameFault::kBadDataName: return "-x: a data file name must be a plain file name";
        }
        for (const std::string& name : splitDataNames(word)) {
          // Checks the full path that pass five builds, home + "/send/data/" + name, against 2047.
          // With a 1000-character home, a name longer than 1036 characters is refused.
          if (home.size() + std::strlen("/send/data/") + name.size() > static_cast<std::size_t>(kMaxDataPathLength))
            return "-x: data file path too long";
        }
        break;
      }
      case 'f':
        if (!isPlainName(a)) return "-f: the devices file name must be a plain file name";
        break;
      case 'p':
        if (!isPlainName(a)) return "-p: the script name must be a plain file name";
        // The plain-name check comes first, so a long name that contains a slash gets the
        // plain-name text.
        if (a.size() > static_cast<std::size_t>(kMaxScriptNameLength)) return "-p: script name too long";
        break;
      case 't':
        for (const std::string& n : splitNumbers(a))
          if (!isDialableNumber(n)) return "-t: not a telephone number of at most 11 digits and dial modifiers";
        break;
      case 's':
      case 'S':
        // The text is built from the option letter, so -s and -S share one check against 256
        // characters.
        if (a.size() > static_cast<std::size_t>(kMaxInitStringLength))
          return std::string("-") + t.option + ": initialization string too long";
        break;
      case 'm':
        if (a.size() > 4095) return "-m: modem parameters too long";
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

// The last -D in the list wins, and a -D without a number sets level 0. -h is only reported back.
bool applyPassOne(SenderContext& ctx, const std::vector<OptionToken>& list) {
  bool help = false;
  for (const OptionToken& t : list) {
    if (t.option == 'D') ctx.iDebugLevel = readNumber(t.argument);
    if (t.option == 'h') help = true;
  }
  return help;
}

void applyPassTwo(SenderContext& ctx, const std::vector<OptionToken>& list) {
  for (const OptionToken& t : list) {
    if (t.option != 'x') continue;
    std::string word = firstJobWord(t.argument);
    // An -x made only of separators leaves the name and paths from an earlier -x in place;
    // otherwise the last -x names the job.
    if (word.empty()) continue;
    ctx.settings.jobName = word;
    ctx.logPath = ctx.home + "/send/log/" + word;
    ctx.statusPath = ctx.home + "/send/status/" + word;
    writeEarlyDebugf(ctx, "%sGet file name for logs", kMain);
    writeEarlyDebugf(ctx, "%sLOG: %s\nSTATUS: %s", kMain, ctx.logPath.c_str(), ctx.statusPath.c_str());
  }
}

void applyPassThree(SenderContext& ctx, const std::vector<OptionToken>& list) {
  for (const OptionToken& t : list) {
    if (t.option != 'f') continue;
    writeDebugLogf(ctx, 1, "%sGet modem device info from devices file %s", kMain, t.argument.c_str());
    // Every -f goes to getDeviceFile in command-line order, not only the last one.
    getDeviceFile(ctx, t.argument.c_str());
  }
}

void applyPassFour(SenderContext& ctx, const std::vector<OptionToken>& list) {
  SenderSettings& s = ctx.settings;
  for (const OptionToken& t : list) {
    if (t.option == 'd') {
      // -d takes a bare name or a full path: "ttyS0" gives portPath "/dev/ttyS0" and deviceName
      // "ttyS0".
      s.portPath = portPathOf(t.argument);
      s.deviceName = baseNameOf(s.portPath);
      writeDebugLogf(ctx, 8, "%sSet device name (port) %s", kMain, s.portPath.c_str());
    } else if (t.option == 'o') {
      // Pass four runs after the devices line and the second configuration read, so -o outranks
      // both B1 and OutBitOrder.
      s.outBitOrder = readNumber(t.argument);
      writeDebugLogf(ctx, 8, "%sSet bit ordering %d", kMain, s.outBitOrder);
    }
  }
}

// Builds data paths under <home>/send/data/ from the first -x word. For example, "f1" gives one
// file, which is sent as it is. Zero or several names leave sendFile empty and call
// makeFaxFileCombined.
static void applyDataNames(SenderContext& ctx, const std::string& argument) {
  SenderSettings& s = ctx.settings;
  std::string word = firstJobWord(argument);
  if (word.empty()) return;
  writeDebugLogf(ctx, 8, "%sSet files to send", kMain);
  // Cleared first, so a second -x replaces the list instead of extending it.
  s.dataFiles.clear();
  int n = 0;
  for (const std::string& name : splitDataNames(word)) {
    s.dataFiles.push_back(ctx.home + "/send/data/" + name);
    writeDebugLogf(ctx, 8, "%s\tFax File Number %d %s", kMain, n++, s.dataFiles.back().c_str());
  }
  if (s.dataFiles.size() == 1) {
    s.sendFile = s.dataFiles[0];
  } else {
    s.sendFile.clear();
    makeFaxFileCombined(ctx);
  }
  // numbers is still empty here when -t comes later on the line or is absent; the empty text keeps
  // the log line well formed.
  const char* first = s.numbers.empty() ? "" : s.numbers[0].c_str();
  writeDebugLogf(ctx, 8, "%s%s TELEPHONE %s", kMain, s.dataFiles.empty() ? "" : s.dataFiles[0].c_str(), first);
  writeDebugLogf(ctx, 8, "%sTELEPHONE 1 %s", kMain, first);
}

// Options are applied in command-line order, so a repeated option keeps its last value. -s and -S
// write into the devices fields and so replace S0 and S1 from the devices line.
void applyPassFive(SenderContext& ctx, const std::vector<OptionToken>& list) {
  SenderSettings& s = ctx.settings;
  for (const OptionToken& t : list) {
    const std::string& a = t.argument;
    switch (t.option) {
      case 'c':
        s.resolution = readNumber(a);
        writeDebugLogf(ctx, 8, "%sSet coarse/fine mode %d", kMain, s.resolution);
        break;
      case 'F':
        s.faxRate = baudCodeOf(a.c_str());
        writeDebugLogf(ctx, 8, "%sSet FAX data rate", kMain);
        break;
      case 'H':
        s.handshake = readNumber(a);
        writeDebugLogf(ctx, 8, "%sHandshake flag received %d", kMain, s.handshake);
        break;
      case 'i':
        s.sLocalID = cutLocalId(a);
        writeDebugLogf(ctx, 8, "%sLocal ID string", kMain);
        writeDebugLogf(ctx, 8, "%sID from command line %s", kMain, s.sLocalID.c_str());
        break;
      case 'I':
        s.dataRate = baudCodeOf(a.c_str());
        writeDebugLogf(ctx, 8, "%sSet initialization data rate", kMain);
        break;
      case 'l':
        // Stored whole in a long; a negative or huge value is left for applyClamps.
        s.deferMinutes = readNumber(a);
        writeDebugLogf(ctx, 8, "%sDelay while waiting for send %ld", kMain, s.deferMinutes);
        break;
      case 'm':
        writeDebugLogf(ctx, 8, "%sGet modem parameters from line", kMain);
        getModemParams(ctx, a.c_str(), 1);
        break;
      case 'p':
        s.postScript = a;
        writeDebugLogf(ctx, 8, "%sSet post process to %s", kMain, a.c_str());
        break;
      case 'q':
        s.queueFile = a;
        writeDebugLogf(ctx, 8, "%sSpool queue file", kMain);
        break;
      case 'r':
        s.retryTries = readNumber(a);
        writeDebugLogf(ctx, 8, "%sSet retry count %d", kMain, s.retryTries);
        break;
      case 'R':
        s.removeFiles = readNumber(a);
        writeDebugLogf(ctx, 8, "%sREMOVE FILES %d", kMain, s.removeFiles);
        break;
      case 's':
        s.devicesFields[kFieldS0] = a;
        writeDebugLogf(ctx, 8, "%sSet modem initialization string 1", kMain);
        writeDebugLogf(ctx, 8, "%sInitialization String 1 %s", kMain, a.c_str());
        break;
      case 'S':
        s.devicesFields[kFieldS1] = a;
        writeDebugLogf(ctx, 8, "%sSet modem initialization string 2", kMain);
        writeDebugLogf(ctx, 8, "%sInitialization String 2 %s", kMain, a.c_str());
        break;
      case 't': {
        // A new -t replaces the whole list instead of adding to it.
        s.numbers = splitNumbers(a);
        writeDebugLogf(ctx, 8, "%sSet telephone numbers", kMain);
        writeDebugLogf(ctx, 8, "%s\tTelephone length %d %s", kMain, static_cast<int>(a.size()), a.c_str());
        int n = 0;
        for (const std::string& number : s.numbers)
          writeDebugLogf(ctx, 8, "%s\tTelephone Number %d %s", kMain, n++, number.c_str());
        writeDebugLogf(ctx, 8, "%s\tTelephone Number %d %s", kMain, n, s.numbers.empty() ? "" : s.numbers.back().c_str());
        break;
      }
      case 'w':
        s.retryWait = readNumber(a);
        writeDebugLogf(ctx, 8, "%sSet retry wait %d", kMain, s.retryWait);
        break;
      case 'W':
        s.answerWait = readNumber(a);
        writeDebugLogf(ctx, 8, "%sSet connect wait %ld", kMain, s.answerWait);
        break;
      case 'x':
        applyDataNames(ctx, a);
        break;
      default:  // -a, -B, -n: accepted and ignored; the others had their pass
        break;
    }
  }
}

// Out-of-range values fall back to defaults instead of to the nearest bound, except the deferral:
// -r 150 gives 3 tries, while -l 5000 gives 1440.
void applyClamps(SenderSettings& s) {
  if (s.retryTries < 1 || s.retryTries > 99) s.retryTries = 3;
  if (s.retryWait < 1 || s.retryWait > 9999) s.retryWait = 60;
  // The answer wait has a lower bound only; any value above 9 is kept.
  if (s.answerWait <= 9) s.answerWait = 60;
  if (s.removeFiles < 0 || s.removeFiles > 3) s.removeFiles = 0;
  if (s.resolution != 0 && s.resolution != 1) s.resolution = 0;
  // A negative or huge -l would make the deferral sleep wrap or last for
  // years; a day is the longest deferral that makes sense.
  if (s.deferMinutes < 0) s.deferMinutes = 0;
  if (s.deferMinutes > 1440) s.deferMinutes = 1440;
}
