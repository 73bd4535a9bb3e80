#pragma once

// The devices line: which port, which modem and which rates the sender uses.
// One text line split at tabs and colons into up to 15 fields; a later line
// (the -m text) changes only the fields it gives, and every derived value is
// worked out again from the current fields after each line.

#include <array>
#include <cstdint>
#include <string>

#include "sender_context.h"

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
/// The same for the -I and -F options.
int baudCodeOf(const char* name);
/// Code of the first BoardTable row whose name equals `name` exactly, else 0.
std::int16_t lookupBoardCode(const std::string& name);

inline constexpr std::size_t kDevicesLineMax = 4095;  // characters read of a devices file line

/// The pieces of a line split at tabs and colons, a run of separators
/// counting as one. A trailing CR/LF is no part of the last field.
std::array<std::string, kDevicesFieldCount> splitDevicesLine(const std::string& line, int first, int& count);

/// Stores the fields of `line` from `first` on (0 for a whole devices line,
/// 1 for the -m text) and derives every value again: rates, board,
/// handshake, class, bit orders, port path and device name. sLocalID takes
/// the TSI field, cut like the -i text, while it is empty. A port path set
/// before (-d, or an earlier line) replaces PORT.
void applyDevicesLine(SenderSettings& s, const std::string& line, int first);

/// getModemParams with its debug log lines.
void getModemParams(SenderContext& ctx, const char* line, int first);

/// The first line of the file open on `fd` (read from its current offset),
/// without its line feed, at most kDevicesLineMax characters.
std::string readDevicesLine(int fd);

/// Reads the first line of <home>/<name> and applies it from field 0;
/// iFinalError 177 and nothing changed when it cannot be opened as a
/// regular file.
void getDeviceFile(SenderContext& ctx, const char* name);

/// Leading decimal number of a field as the line's readers take it ("2x" is
/// 2, text that is no number is 0), kept in 16 bits.
int fieldNumber16(const std::string& text);
