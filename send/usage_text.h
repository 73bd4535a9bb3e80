#pragma once

#include <string>

inline constexpr const char* kSenderVersion = "1.11.00";

/// The usage text, with the version in its first line. It is printed as it
/// stands, also where its defaults (-W, -w), its class range and its remark
/// under -f differ from what the program does.
std::string usageText();
