#pragma once

// Line rules of <home>/config, shared by the sender, the spooler and the text
// converter. Lines are read in pieces of at most 79 characters (fgets into an
// 80-byte buffer); each piece is judged as a line of its own. The readers
// differ in a few points, which ConfigPolicy names.

#include <functional>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kConfigPieceSize = 80;  // buffer size: 79 characters + NUL

/// Calls `fn` for each piece of the file. Returns false when it cannot be opened.
bool forEachConfigPiece(const std::string& path, const std::function<void(const char*)>& fn);

/// The integer as sscanf(piece, "%*s %d") reads it; none when there is no
/// integer or it is out of int range.
std::optional<int> scanKeyValue(const char* piece);

struct ConfigKey {
  const char* name;
  /// Called with the piece's integer, or none when the piece has no integer.
  std::function<void(std::optional<int>)> apply;
};

struct ConfigPolicy {
  /// Spooler: '#' lines are skipped before any key is tested.
  bool skipHashLines = false;
  /// Sender: every key is tested on every piece; others stop at the first match.
  bool everyKey = false;
  /// Spooler: key compared by length (strncmp); others: indexOf(piece, key) == 0.
  /// The two agree on every piece, but each reader keeps its own test.
  bool compareByLength = false;
};

/// Walks the file once and applies each matching key. Missing file: nothing changes.
void readConfigKeys(const std::string& path, const std::vector<ConfigKey>& keys, const ConfigPolicy& policy);
