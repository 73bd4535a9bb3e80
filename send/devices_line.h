#pragma once

// The devices line: which port, which modem and which rates the sender uses.
// One text line split at tabs and colons into up to 15 fields; a later line
// (the -m text) changes only the fields it gives, and every derived value is
// worked out again from the current fields after each line.

#include <array>
#include <cstdint>
#include <string>

struct BaudRow {
  const char* name;
  std::int16_t code;  // Linux termios speed code, placed into c_cflag as is
};
struct BoardRow {
  const char* name;
  std::int16_t code;
};

extern const BaudRow BaudTable[9];
extern const BoardRow BoardTable[4];
int getBaudCount();
int getBoardCount();

/// Code of the first BaudTable row whose name equals `name` exactly, else 0.
std::int16_t lookupBaudCode(const std::string& name);
/// Code of the first BoardTable row whose name equals `name` exactly, else 0.
std::int16_t lookupBoardCode(const std::string& name);

enum DevicesField { PORT = 0, MODEM, BAUD1, BAUD2, HS, CLASS, BOARD, TSI, S0, S1, B1, B2 };
inline constexpr int kDevicesFieldCount = 15;
inline constexpr std::size_t kDevicesFieldMax = 256;   // characters kept per field
inline constexpr std::size_t kDevicesLineMax = 4095;   // characters read of a devices file line
inline constexpr std::size_t kLocalIdMax = 255;        // characters of the station identifier

struct DevicesLine {
  std::array<std::string, kDevicesFieldCount> field;
  std::int16_t dataRate = 0;
  std::int16_t faxRate = 0;
  std::int16_t handshake = 0;
  std::int16_t modemClass = 0;
  std::int16_t board = 0;
  int outBitOrder = 0;
  int inBitOrder = 0;
  std::string portPath;    // "/dev/..."; set by -d or by an earlier line
  std::string deviceName;  // text after the last "/" of portPath; keys the device lock
};

/// The pieces of a line split at tabs and colons, a run of separators
/// counting as one. A trailing CR/LF is no part of the last field.
std::array<std::string, kDevicesFieldCount> splitDevicesLine(const std::string& line, int first, int& count);

/// Stores the fields of `line` from `first` on (0 for a whole devices line,
/// 1 for the -m text) and derives every value again. `localId` takes the TSI
/// field, cut like the -i text, while it is empty.
void applyDevicesLine(DevicesLine& dl, const std::string& line, int first, std::string& localId);

/// "/dev/" + port unless it already begins with "/dev/".
std::string portPathFor(const std::string& port);
/// The part of a path after its last "/".
std::string deviceNameOf(const std::string& portPath);
/// An identifier as the modem command may carry it: cut at the first CR, LF
/// or double quote, and at kLocalIdMax characters.
std::string cutLocalId(const std::string& text);
/// Leading decimal number of a field as the line's readers take it ("2x" is
/// 2, text that is no number is 0), truncated to 16 bits.
std::int16_t fieldNumber16(const std::string& text);
