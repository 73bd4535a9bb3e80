/*
 * Reads the config file piece by piece and, for each piece, tests the caller's keys in order,
 * handing a matching key the integer that follows the piece's first word. forEachConfigPiece feeds
 * readConfigKeys, which takes its key test and stopping rule from the policy, and scanKeyValue
 * does the sscanf-style number read.
 */
#include "config_file.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "indexof.h"
#include "numbers.h"

bool forEachConfigPiece(const std::string& path, const std::function<void(const char*)>& fn) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  char buf[kConfigPieceSize];
  while (std::fgets(buf, sizeof buf, f) != nullptr) fn(buf);
  std::fclose(f);
  return true;
}

std::optional<int> scanKeyValue(const char* piece) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(piece);
  while (*p && std::isspace(*p)) ++p;
  if (!*p) return std::nullopt;  // "%*s" needs a word
  while (*p && !std::isspace(*p)) ++p;
  LeadingNumber n = readLeadingNumber(reinterpret_cast<const char*>(p));
  // A value beyond int range, such as 3000000000, gives none rather than a wrapped number.
  if (!n.digits || n.value > INT_MAX || n.value < INT_MIN) return std::nullopt;
  return static_cast<int>(n.value);
}

void readConfigKeys(const std::string& path, const std::vector<ConfigKey>& keys, const ConfigPolicy& policy) {
  forEachConfigPiece(path, [&](const char* piece) {
    if (policy.skipHashLines && piece[0] == '#') return;
    for (const ConfigKey& key : keys) {
      bool match = policy.compareByLength ? std::strncmp(piece, key.name, std::strlen(key.name)) == 0
                                          : indexOf(piece, key.name) == 0;
      if (!match) continue;
      key.apply(scanKeyValue(piece));
      // Without everyKey the first matching key ends the piece, so a later key is not applied.
      if (!policy.everyKey) return;
    }
  });
}
