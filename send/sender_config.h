#pragma once

// The sender's keys in <home>/config and its <home>/.debug file.

#include <optional>
#include <string>

struct SenderContext;

/// Applies FlowControl (handshake mode), IoctlHandshake (kept) and
/// OutBitOrder from ctx.configPath; every key is tested on every piece, and a
/// key without an integer keeps the value. At debug level 5 and above the new
/// flow control value is printed on the standard output.
void readConfigFile(SenderContext& ctx);

/// The first integer of the file (blanks, optional sign, digits); none when
/// the file cannot be read or does not start with one.
std::optional<int> readDebugFile(const std::string& path);
