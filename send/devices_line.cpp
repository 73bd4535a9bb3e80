/*
 * Turns a devices line into the sender's settings. getDeviceFile reads the first line of
 * <home>/<name> with readDevicesLine and passes it to getModemParams, which is also the entry for
 * the -m text from field 1. getModemParams logs the line and calls applyDevicesLine. That function
 * splits the line into the devicesFields array kept in SenderSettings, then works out every
 * setting again from all current fields through the two name tables and 16-bit field numbers.
 * Because the fields persist, a later line overwrites only the fields it supplies.
 */
#include "devices_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/numbers.h"
#include "common/regular_file.h"
#include "debug_log.h"
#include "sender_messages.h"
#include "sender_options.h"

const BaudRow BaudTable[9] = {
    {"300", 7},    {"1200", 9},   {"2400", 11}, {"4800", 12}, {"9600", 13},
    {"19200", 14}, {"38400", 15}, {"EXTA", 14}, {"EXTB", 15},
};
// The codes go into c_cflag unchanged, so the build stops on a platform whose speed codes differ.
static_assert(B300 == 7 && B1200 == 9 && B2400 == 11 && B4800 == 12 && B9600 == 13 && B19200 == 14 &&
                  B38400 == 15 && EXTA == 14 && EXTB == 15,
              "BaudTable codes are the Linux termios speed codes");

// A name that is not found also gives 0, the same code as IBMCOM.
const BoardRow BoardTable[4] = {{"IBMCOM", 0}, {"COMXI", 1}, {"PCXX", 2}, {"CONSENSYS", 3}};

// These counts must match the array sizes, because the lookups use them as loop bounds.
int getBaudCount() { return 9; }
int getBoardCount() { return 4; }

// The comparison is exact and case-sensitive: "9600 " with a trailing blank gives 0.
std::int16_t lookupBaudCode(const std::string& name) {
  for (int i = 0; i < getBaudCount(); ++i)
    if (name == BaudTable[i].name) return BaudTable[i].code;
  return 0;
}

// A null name is looked up as the empty string and so gives 0.
int baudCodeOf(const char* name) { return lookupBaudCode(name != nullptr ? name : ""); }

std::int16_t lookupBoardCode(const std::string& name) {
  for (int i = 0; i < getBoardCount(); ++i)
    if (name == BoardTable[i].name) return BoardTable[i].code;
  return 0;
}

// Empty fields collapse: with first 0, "ttyS0:9600::COMXI" gives out[0]="ttyS0", out[1]="9600",
// out[2]="COMXI" and count 3. Pieces past the last field index are dropped.
std::array<std::string, kDevicesFieldCount> splitDevicesLine(const std::string& line, int first, int& count) {
  std::array<std::string, kDevicesFieldCount> out;
  std::string text = line.substr(0, kDevicesLineMax);
  // A line read from a file keeps its line end; it must not reach the last
  // field (a TSI ending in LF would go into the modem command).
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  count = 0;
  int idx = first;
  std::size_t i = 0;
  while (i < text.size() && idx < kDevicesFieldCount) {
    while (i < text.size() && (text[i] == '\t' || text[i] == ':')) ++i;
    if (i >= text.size()) break;
    std::size_t start = i;
    while (i < text.size() && text[i] != '\t' && text[i] != ':') ++i;
    // The rest of an overlong field is skipped, because i has already moved on to the next
    // separator.
    out[idx++] = text.substr(start, std::min(i - start, static_cast<std::size_t>(kMaxDevicesFieldLength)));
    ++count;
  }
  return out;
}

// For example, 70000 keeps 70000 & 0xffff = 4464, and 40000 becomes -25536 as a signed 16-bit
// value.
int fieldNumber16(const std::string& text) {
  long v = readLeadingNumber(text).value;
  // The values are kept in 16 bits; a larger number keeps its low 16 bits.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long>(v) & 0xffff));
}

// When first is out of range, nothing changes, not even the derived values.
void applyDevicesLine(SenderSettings& s, const std::string& line, int first) {
  if (first < 0 || first >= kDevicesFieldCount) return;
  int count = 0;
  auto pieces = splitDevicesLine(line, first, count);
  auto& f = s.devicesFields;
  for (int i = 0; i < count; ++i) f[first + i] = pieces[first + i];

  // Fields this line did not give still take part, so they yield the same values as before.
  s.dataRate = lookupBaudCode(f[kFieldBaud1]);
  s.faxRate = lookupBaudCode(f[kFieldBaud2]);
  s.boardCode = lookupBoardCode(f[kFieldBoard]);
  // Only an empty sLocalID is filled, so a text set before wins over any later TSI field.
  if (s.sLocalID.empty()) s.sLocalID = cutLocalId(f[kFieldTsi]);
  s.handshake = fieldNumber16(f[kFieldHs]);
  s.modemClass = fieldNumber16(f[kFieldClass]);
  // The field is written back so that the logged PORT shows the path actually used.
  if (!s.portPath.empty()) f[kFieldPort] = s.portPath.substr(0, kMaxDevicesFieldLength);
  // No PORT at all leaves no port path, which the port test refuses (133).
  s.portPath = f[kFieldPort].empty() ? std::string() : portPathOf(f[kFieldPort]);
  s.deviceName = baseNameOf(s.portPath);
  s.outBitOrder = fieldNumber16(f[kFieldB1]);
  s.inBitOrder = fieldNumber16(f[kFieldB2]);
}

void getModemParams(SenderContext& ctx, const char* line, int first) {
  static const char* const kPrefix = "\ngetModemParams: ";
  traceEntry(ctx, kPrefix);
  std::string text = line != nullptr ? line : "";
  writeDebugLogf(ctx, 8, "%s FROM %s LENGTH %d", kPrefix, text.c_str(), static_cast<int>(text.size()));
  auto& s = ctx.settings;
  applyDevicesLine(s, text, first);
  // std::max keeps a negative first from indexing before the array.
  for (int i = std::max(first, 0); i < kDevicesFieldCount; ++i)
    writeDebugLogf(ctx, 8, "%sPARAMETER: %d %s", kPrefix, i, s.devicesFields[i].c_str());
  writeDebugLogf(ctx, 8, "%s********** END OF GET FROM DEVICES FILE ***********", kPrefix);
  writeDebugLogf(ctx, 8, "%sTSI = %s sLocalID %s", kPrefix, s.devicesFields[kFieldTsi].c_str(), s.sLocalID.c_str());
}

// Reading stops at the first LF, after 4095 characters, at end of file, or on a read error. Bytes
// after the LF are consumed and dropped; a CR is kept and is removed later by the split.
std::string readDevicesLine(int fd) {
  std::string line;
  char buf[512];
  bool done = false;
  while (!done) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] == '\n' || line.size() >= kDevicesLineMax) {
        done = true;
        break;
      }
      line.push_back(buf[i]);
    }
  }
  return line;
}

void getDeviceFile(SenderContext& ctx, const char* name) {
  static const char* const kPrefix = "\ngetDeviceFile: ";
  traceEntry(ctx, kPrefix);
  writeDebugLogf(ctx, 8, "%sBEGIN\t%s/%s", kPrefix, ctx.home.c_str(), name);
  std::string path = ctx.home + "/" + name;
  // The sender runs as root: a FIFO or device put here must not block or be read.
  int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // errno is saved before the regular-file check can overwrite it.
  int err = errno;
  int fd = keepIfRegularFile(opened);
  if (fd < 0) {
    // The run ends before the status file exists: the caller is told here.
    const char* why = opened < 0 ? std::strerror(err) : "not a regular file";
    std::fprintf(stderr, msg::kCantOpenDevicesFile, path.c_str(), why);
    std::fflush(stderr);
    // The settings are left untouched, so the caller has to test iFinalError.
    ctx.iFinalError = 177;
    return;
  }
  writeDebugLogf(ctx, 8, "%sOpened file OK", kPrefix);
  std::string line = readDevicesLine(fd);
  ::close(fd);
  // An empty file gives an empty line: no field changes, but the derived values are still worked
  // out again.
  getModemParams(ctx, line.c_str(), 0);
}
