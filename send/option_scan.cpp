/*
 * Collects the command line's options into tokens and diagnostics in one pass, following getopt's
 * clustering and argument rules.
 */
#include "option_scan.h"

#include <cstring>

OptionScan scanOptions(const std::vector<std::string>& args, const char* optstring) {
  OptionScan scan;
  bool helpMet = false;
  const std::string program = args.empty() ? std::string("sendurant") : args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") break;
    if (a.size() < 2 || a[0] != '-') continue;  // a non-option, skipped as GNU getopt permutes it
    for (std::size_t j = 1; j < a.size(); ++j) {
      char c = a[j];
      // ':' and NUL are never options, though strchr would find them in optstring or at its
      // terminator.
      const char* entry = (c == ':' || c == '\0') ? nullptr : std::strchr(optstring, c);
      if (entry == nullptr) {
        scan.diagnostics.push_back(program + ": invalid option -- '" + std::string(1, c) + "'\n");
        continue;
      }
      if (entry[1] != ':') {
        // Only the first -h records how many diagnostics precede it.
        if (c == 'h' && !helpMet) {
          helpMet = true;
          scan.diagnosticsBeforeHelp = scan.diagnostics.size();
        }
        scan.tokens.push_back({c, std::string()});
        continue;
      }
      if (j + 1 < a.size()) {
        scan.tokens.push_back({c, a.substr(j + 1)});
      } else if (i + 1 < args.size()) {
        scan.tokens.push_back({c, args[++i]});
      } else {
        scan.diagnostics.push_back(program + ": option requires an argument -- '" + std::string(1, c) + "'\n");
      }
      // An argument-taking option consumes the rest of its cluster or the next argument: in "-D5h"
      // the h belongs to D's argument.
      break;
    }
  }
  if (!helpMet) scan.diagnosticsBeforeHelp = scan.diagnostics.size();
  return scan;
}
