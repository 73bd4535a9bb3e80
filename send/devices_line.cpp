#include "devices_line.h"

#include <termios.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

const BaudRow BaudTable[9] = {
    {"300", 7},    {"1200", 9},   {"2400", 11}, {"4800", 12}, {"9600", 13},
    {"19200", 14}, {"38400", 15}, {"EXTA", 14}, {"EXTB", 15},
};
static_assert(B300 == 7 && B1200 == 9 && B2400 == 11 && B4800 == 12 && B9600 == 13 && B19200 == 14 &&
                  B38400 == 15 && EXTA == 14 && EXTB == 15,
              "BaudTable codes are the Linux termios speed codes");

const BoardRow BoardTable[4] = {{"IBMCOM", 0}, {"COMXI", 1}, {"PCXX", 2}, {"CONSENSYS", 3}};

int getBaudCount() { return 9; }
int getBoardCount() { return 4; }

std::int16_t lookupBaudCode(const std::string& name) {
  for (int i = 0; i < getBaudCount(); ++i)
    if (name == BaudTable[i].name) return BaudTable[i].code;
  return 0;
}

std::int16_t lookupBoardCode(const std::string& name) {
  for (int i = 0; i < getBoardCount(); ++i)
    if (name == BoardTable[i].name) return BoardTable[i].code;
  return 0;
}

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
    out[idx++] = text.substr(start, std::min(i - start, kDevicesFieldMax));
    ++count;
  }
  return out;
}

std::string portPathFor(const std::string& port) {
  if (port.compare(0, 5, "/dev/") == 0) return port;
  return "/dev/" + port;
}

std::string deviceNameOf(const std::string& portPath) {
  auto slash = portPath.rfind('/');
  return slash == std::string::npos ? portPath : portPath.substr(slash + 1);
}

std::string cutLocalId(const std::string& text) {
  std::string id = text.substr(0, text.find_first_of("\r\n\""));
  if (id.size() > kLocalIdMax) id.resize(kLocalIdMax);
  return id;
}

std::int16_t fieldNumber16(const std::string& text) {
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (errno == ERANGE) v = v < 0 ? LONG_MIN : LONG_MAX;
  // The values are kept in 16 bits; a larger number keeps its low 16 bits.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long>(v) & 0xffff));
}

void applyDevicesLine(DevicesLine& dl, const std::string& line, int first, std::string& localId) {
  int count = 0;
  auto pieces = splitDevicesLine(line, first, count);
  for (int i = 0; i < count; ++i) dl.field[first + i] = pieces[first + i];

  dl.dataRate = lookupBaudCode(dl.field[BAUD1]);
  dl.faxRate = lookupBaudCode(dl.field[BAUD2]);
  dl.board = lookupBoardCode(dl.field[BOARD]);
  if (localId.empty()) localId = cutLocalId(dl.field[TSI]);
  dl.handshake = fieldNumber16(dl.field[HS]);
  dl.modemClass = fieldNumber16(dl.field[CLASS]);
  if (!dl.portPath.empty()) dl.field[PORT] = dl.portPath.substr(0, kDevicesFieldMax);
  dl.portPath = portPathFor(dl.field[PORT]);
  dl.deviceName = deviceNameOf(dl.portPath);
  dl.outBitOrder = fieldNumber16(dl.field[B1]);
  dl.inBitOrder = fieldNumber16(dl.field[B2]);
}
