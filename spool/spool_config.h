#pragma once

#include <string>

struct SpoolConfig {
  long long retryWaitSecs = 0;  // RetryWait, given in minutes
  int retries = 0;              // Retries: maxtries of each new job
};

/// Reads RetryWait and Retries from <home>/config: '#' lines skipped, a key
/// matches as a prefix of the line, the first matching key only, a key line
/// without an integer sets 0, a later line overrides an earlier one. A
/// missing file leaves `cfg` as it is.
void readSpoolConfig(const std::string& path, SpoolConfig& cfg);
