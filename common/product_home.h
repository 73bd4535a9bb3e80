#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The product home is the first word of /etc/Vostrel. The path is fixed at
// build time: the setuid programs must not let a caller move it.
inline constexpr const char* kVostrelPath = "/etc/Vostrel";

/// Longest home the programs accept; they form paths by appending to it.
inline constexpr std::size_t kMaxHomeLength = 480;

/// First whitespace-delimited word of the file at `path` (scanf "%s" rules).
/// With `maxLen` > 0 at most that many characters are taken ("%480s").
/// No home when the file cannot be opened or holds no word.
std::optional<std::string> readProductHome(const char* path = kVostrelPath, std::size_t maxLen = 0);

/// The home as the setuid programs accept it: absolute and at most
/// kMaxHomeLength characters; anything else counts as no home, since a
/// relative or empty home would put root's files where the caller chooses.
std::optional<std::string> readTrustedProductHome(const char* path = kVostrelPath);

/// Is `home` acceptable to a setuid program (see readTrustedProductHome)?
bool isTrustedHome(const std::string& home);
