/*
 * Fills a SpoolConfig from the config file through the shared key reader.
 */
#include "spool_config.h"

#include "common/config_file.h"

void readSpoolConfig(const std::string& path, SpoolConfig& cfg) {
  ConfigPolicy policy;
  policy.skipHashLines = true;
  policy.compareByLength = true;
  // A key without a number gives nullopt and so 0. RetryWait is widened before the multiply, so 5
  // minutes becomes 300 seconds in long long.
  readConfigKeys(path,
                 {
                     {"RetryWait", [&](std::optional<int> v) { cfg.retryWaitSecs = static_cast<long long>(v.value_or(0)) * 60; }},
                     {"Retries", [&](std::optional<int> v) { cfg.retries = v.value_or(0); }},
                 },
                 policy);
}
