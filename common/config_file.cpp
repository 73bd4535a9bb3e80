#include "config_file.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "indexof.h"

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
  while (*p && std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  if (!std::isdigit(*p)) return std::nullopt;
  long long value = 0;
  for (; std::isdigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return std::nullopt;
  return static_cast<int>(value);
}

void readConfigKeys(const std::string& path, const std::vector<ConfigKey>& keys, const ConfigPolicy& policy) {
  forEachConfigPiece(path, [&](const char* piece) {
    if (policy.skipHashLines && piece[0] == '#') return;
    for (const ConfigKey& key : keys) {
      bool match = policy.compareByLength ? std::strncmp(piece, key.name, std::strlen(key.name)) == 0
                                          : indexOf(piece, key.name) == 0;
      if (!match) continue;
      key.apply(scanKeyValue(piece));
      if (!policy.everyKey) return;
    }
  });
}
