/*
 * Looks up one modem's entry in a text database and decodes its capability values into fixed
 * slots. readModemCaps first scans header lines for the first one whose colon-separated fields
 * begin with the wanted make, model and revision. It then reads the body lines that follow, splits
 * each with StrqTok into name=value items, maps each name to a slot by prefix through
 * findModemCapSlot and decodes the value with setMCap. igetModemCapsInto finds and opens the file,
 * and igetModemCaps feeds it from the sender's context. showCapText makes control characters
 * visible for the debug dump.
 */
#include "modem_caps.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "common/numbers.h"
#include "common/product_home.h"
#include "debug_log.h"

namespace {
const char* const kPrefix = "\nigetModemCaps: ";
}  // namespace

// The order of the included list fixes the slot numbers that the ModemCap enumerators index, and
// findModemCapSlot returns the first prefix match in this order.
const char* const ModemCapNames[kModemCapCount + 1] = {
#include "modem_caps_names.inc"
};

namespace {

long leadingNumber(const std::string& text) { return readLeadingNumber(text).value; }

// One database line without its line end, cut at kModemCapsLineMax; the rest
// of a longer line is dropped so it cannot be taken for a line of its own.
bool readDbLine(std::FILE* f, std::string& line, bool& hadNewline) {
  // False only when end of file comes before any character, so an empty line between two newlines
  // still counts as a line.
  line.clear();
  hadNewline = false;
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') {
      hadNewline = true;
      break;
    }
    if (line.size() < kModemCapsLineMax) line.push_back(static_cast<char>(c));
  }
  return any;
}

// Runs of separators count as one and leading or trailing ones are dropped, so no field is empty:
// "A::B" gives two fields, A and B, and a line of only separators gives none.
std::vector<std::string> splitRuns(const std::string& line, const char* seps) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::strchr(seps, line[i]) != nullptr) ++i;
    if (i >= line.size()) break;
    std::size_t start = i;
    while (i < line.size() && std::strchr(seps, line[i]) == nullptr) ++i;
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

// An empty prefix matches any text, so an empty wanted part accepts every header field.
bool beginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
}  // namespace

long onBoardBufferOf(const ModemCapSlots& caps) { return caps[OnBoardBuffer].empty() ? 0 : leadingNumber(caps[OnBoardBuffer]); }

int findModemCapSlot(const std::string& name) {
  for (int i = 0; i < kModemCapCount; ++i)
    if (beginsWith(ModemCapNames[i], name)) return i;
  return -1;
}

// Worked example: "AT^M" yields A, T and byte 13, since 'M' is 77 and 77 - 64 = 13; a lowercase
// "^m" gives 45, above 26, and adds nothing, and "^@" gives 0, also dropped.
std::string setMCap(const std::string& value) {
  std::string out;
  // The cap counts decoded characters, so a long value stops once that many are out, whatever
  // input remains.
  for (std::size_t i = 0; i < value.size() && out.size() < kModemCapValueMax; ++i) {
    char c = value[i];
    if (c == '\\') {
      if (i + 1 >= value.size()) break;  // a trailing backslash protects nothing
      char e = value[++i];
      switch (e) {
        case 'E': case 'e': out.push_back(27); break;
        case 'b': out.push_back(8); break;
        case 'f': out.push_back(12); break;
        case 'l': case 'n': out.push_back(10); break;
        case 'r': out.push_back(13); break;
        case 's': out.push_back(' '); break;
        case 't': out.push_back(9); break;
        // \0 adds no byte at all.
        case '0': break;
        default: out.push_back(e); break;
      }
    } else if (c == '^') {
      if (i + 1 >= value.size()) break;  // a trailing caret names no control code
      auto code = static_cast<signed char>(value[++i] - 64);
      // ^A..^Z give 1..26; a negative result (^? and above) is kept as a byte.
      if (code != 0 && code <= 26) out.push_back(static_cast<char>(code));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Tokens are cut in place by writing a NUL over the delimiter, so the text must be writable and
// must outlive the returned pointers.
char* StrqTok::next(const char* delims) {
  if (pos_ == nullptr) return nullptr;
  char* start = pos_;
  char* p = pos_;
  for (;;) {
    if (*p == '\0') {
      pos_ = nullptr;  // every later call gives none
      break;
    }
    // Stepping over two characters keeps an escaped delimiter inside the token; a backslash just
    // before the terminator takes the normal path.
    if (*p == '\\' && p[1] != '\0') {
      p += 2;
      continue;
    }
    if (std::strchr(delims, *p) != nullptr) {
      *p = '\0';
      pos_ = p + 1;
      break;
    }
    ++p;
  }
  // An empty token, from two delimiters in a row, ends the whole scan rather than being skipped:
  // "a::b" yields only "a".
  if (*start == '\0' || std::strcmp(start, "\\") == 0) {
    pos_ = nullptr;
    return nullptr;
  }
  return start;
}

char* strqtok(char* text, const char* delims) {
  // The one scanner is shared by every call, so a new text replaces the position of any scan still
  // in progress.
  static StrqTok scan(nullptr);
  if (text != nullptr) scan = StrqTok(text);
  return scan.next(delims);
}

std::string showCapText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10: out += "\\n"; break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      case 27: out += "\\E"; break;
      default:
        // Other control bytes become a caret and the byte plus 64: byte 1 shows as ^A.
        if (c < 32 || c == 127) {
          out.push_back('^');
          out.push_back(static_cast<char>((c + 64) & 0xff));
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out;
}

static int readModemCaps(std::FILE* db, const std::string& path, const std::string& modem, ModemCapSlots& caps, int verbosity,
                  int log) {
  // Worked example: "MK,M1" gives want = {MK, M1, empty}; the loop stops once start passes the
  // end, and an empty modem gives an empty make that accepts the first header.
  std::string want[3];
  {
    std::size_t start = 0;
    for (int part = 0; part < 3 && start <= modem.size(); ++part) {
      std::size_t comma = modem.find(',', start);
      std::size_t end = comma == std::string::npos ? modem.size() : comma;
      want[part] = modem.substr(start, std::min(end - start, kModemCapValueMax));
      start = end + 1;
    }
  }
  if (verbosity >= 12) {
    dprintf(log, "%sSetup make and model info", kPrefix);
    dprintf(log, "%s MODEM STRING: %s", kPrefix, modem.c_str());
    dprintf(log, "%sMake %s Model %s Revision %s", kPrefix, want[0].c_str(), want[1].c_str(), want[2].c_str());
  }
  caps.fill(std::string());
  if (verbosity >= 1) dprintf(log, "%s Using file %s", kPrefix, path.c_str());

  std::string line;
  bool nl = false;
  bool makeMatched = false;
  bool found = false;
  // Once some make matched, a line starting with :END ends the search unfound; comment lines are
  // skipped before that check.
  while (!found && readDbLine(db, line, nl)) {
    if (!line.empty() && line[0] == '#') continue;
    if (makeMatched) {
      if (verbosity >= 12) dprintf(log, "%s %s", kPrefix, line.c_str());
      if (beginsWith(line, ":END")) break;
    }
    if (line.empty()) continue;
    auto fields = splitRuns(line, ":\r\n");
    if (fields.empty()) continue;
    if (!beginsWith(fields[0], want[0])) continue;
    caps[Make] = fields[0].substr(0, kModemCapValueMax);
    // A header without a model or revision must not keep an earlier candidate's.
    caps[Model].clear();
    caps[Rev].clear();
    makeMatched = true;
    bool pass = true;
    // An absent header field passes and an empty wanted part accepts any field; only a present
    // field not beginning with the wanted text rejects the header, and the search moves on.
    for (int k = 1; k <= 2 && pass; ++k) {
      if (fields.size() <= static_cast<std::size_t>(k)) continue;
      if (!want[k].empty() && !beginsWith(fields[k], want[k])) pass = false;
      else caps[k == 1 ? Model : Rev] = fields[k].substr(0, kModemCapValueMax);
    }
    if (!pass) continue;
    found = true;
  }
  if (!found) return 0;
  if (verbosity >= 12)
    dprintf(log, "%s USING: %s:%s:%s:", kPrefix, want[0].c_str(), caps[Model].c_str(), caps[Rev].c_str());

  // Body lines follow the matched header directly; the backslash is removed after the colon test,
  // so a line ending in a backslash never ends the entry.
  while (readDbLine(db, line, nl)) {
    if (!line.empty() && line[0] == '#') continue;
    // A file written with CR LF line ends keeps its CR here; it is part of the line end.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    bool last = !line.empty() && line.back() == ':';
    if (!line.empty() && line.back() == '\\') line.pop_back();
    // The tokenizer cuts in place, so it gets a writable NUL-terminated copy of the line.
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back('\0');
    StrqTok scan(buf.data());
    for (char* item; (item = scan.next(":\r\n")) != nullptr;) {
      std::string it(item);
      std::size_t eq = it.find('=');
      std::string name = it.substr(0, eq);
      int slot = findModemCapSlot(name);
      if (slot < 0) {
        if (verbosity >= 10 && it[0] != '\t')
          dprintf(log, "%sINVALID TOKEN: %s %d", kPrefix, it.c_str(), static_cast<int>(it.size()));
        continue;
      }
      // An item without '=' names a slot but carries no value and leaves it unset.
      if (eq == std::string::npos) continue;
      std::string value = setMCap(it.substr(eq + 1));
      if (value.empty()) continue;
      // Slot 0 keeps only the leading number, rendered again in decimal, which onBoardBufferOf
      // reads back.
      caps[slot] = slot == OnBoardBuffer ? std::to_string(leadingNumber(value)) : value;
      if (verbosity >= 13)
        dprintf(log, "%sVALID TOKEN: [%s] LENGTH %d STORED [%d] [%s]", kPrefix, it.c_str(),
                     static_cast<int>(it.size()), slot, value.c_str());
    }
    if (last) break;
  }

  if (verbosity >= 12) {
    for (int s = 0; s < kModemCapCount; ++s) {
      if (s == OnBoardBuffer) {
        dprintf(log, "%s%d %s\t[%d]", kPrefix, s, ModemCapNames[s], static_cast<int>(onBoardBufferOf(caps)));
      } else if (!caps[s].empty()) {
        dprintf(log, "%s%d %s\t\t[%s]", kPrefix, s, ModemCapNames[s], showCapText(caps[s]).c_str());
      }
    }
  }
  // 1 means a header matched, even when its body gave no values.
  return 1;
}

int igetModemCapsInto(const std::string& modem, ModemCapSlots& caps, const char* path, int verbosity, int log) {
  if (log < 0) log = STDERR_FILENO;
  // Cleared before any early return, so after a 0 the caller sees empty slots, not an earlier
  // lookup's values.
  caps.fill(std::string());
  std::string dbPath;
  if (path != nullptr) {
    dbPath = path;
  } else {
    auto home = readTrustedProductHome();
    if (!home) {
      if (verbosity >= 12) dprintf(log, "%sCould not find or open /etc/Vostrel", kPrefix);
      return 0;
    }
    if (verbosity >= 12) dprintf(log, "%sHomePath = %s", kPrefix, home->c_str());
    dbPath = *home + "/modems";
  }
  // The "e" is glibc's close-on-exec flag, keeping the database descriptor out of programs started
  // later.
  std::FILE* db = std::fopen(dbPath.c_str(), "re");
  if (db == nullptr) return 0;
  int found = readModemCaps(db, dbPath, modem, caps, verbosity, log);
  std::fclose(db);
  return found;
}

int igetModemCaps(SenderContext& ctx, const char* modem, const char* path) {
  traceEntry(ctx, kPrefix);
  // A null modem becomes empty text, which accepts the first header line.
  return igetModemCapsInto(modem != nullptr ? modem : "", ctx.ModemCaps, path, ctx.iDebugLevel, ctx.fileErrorLog);
}
