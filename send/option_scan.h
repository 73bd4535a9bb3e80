#pragma once

// One scan of the command line with getopt rules, so the option passes of the
// start-up work on a list instead of rescanning argv (and the parser's
// diagnostics are printed once, not once per pass).

#include <string>
#include <vector>

inline constexpr const char* kSenderOptionString = "a:B:c:d:D:f:F:hH:i:I:l:m:n:o:p:q:r:R:s:S:t:w:W:x:";

struct OptionToken {
  char option;
  std::string argument;  // empty for an option without argument
};

struct OptionScan {
  std::vector<OptionToken> tokens;       // valid options, in command-line order
  std::vector<std::string> diagnostics;  // texts as getopt prints them
  // How many of the diagnostics came before the first -h (all when none).
  std::size_t diagnosticsBeforeHelp = 0;
};

/// Scans `args` (args[0] is the program name) against `optstring` as GNU
/// getopt does: options anywhere (non-options are skipped), clusters such as
/// "-hD5", attached or separate arguments, "--" ends the options, a lone "-"
/// is no option. Unknown options and options lacking their argument are left
/// out of `tokens` and reported in `diagnostics`.
OptionScan scanOptions(const std::vector<std::string>& args, const char* optstring = kSenderOptionString);
