#pragma once

#include <optional>

/// The whole of `text` as a decimal integer in [min, max] (optional sign,
/// no blanks, no trailing characters); none otherwise. Every number taken
/// from a command line or a file goes through here, never bare atoi.
std::optional<long> parseBoundedLong(const char* text, long min, long max);
