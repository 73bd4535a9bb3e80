#include "sender_config.h"

#include <cstdio>

#include "common/config_file.h"
#include "common/numbers.h"
#include "sender_context.h"

void readConfigFile(SenderContext& ctx) {
  SenderSettings& s = ctx.settings;
  ConfigPolicy policy;
  policy.everyKey = true;
  readConfigKeys(ctx.configPath,
                 {{"FlowControl",
                   [&](std::optional<int> v) {
                     if (!v) return;
                     s.handshake = *v;
                     if (ctx.iDebugLevel >= 5) {
                       std::printf("\nCONFIG: Flow control = %d ", s.handshake);
                       std::fflush(stdout);
                     }
                   }},
                  {"IoctlHandshake",
                   [&](std::optional<int> v) {
                     if (v) s.ioctlHandshake = *v;
                   }},
                  {"OutBitOrder",
                   [&](std::optional<int> v) {
                     if (v) s.outBitOrder = *v;
                   }}},
                 policy);
}

std::optional<int> readDebugFile(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return std::nullopt;
  char buf[64] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  char word[64] = {};
  if (std::sscanf(buf, "%63s", word) != 1) return std::nullopt;
  // Only the leading number of the word counts ("7\n" and "7x" read 7).
  std::size_t len = 0;
  if (word[len] == '+' || word[len] == '-') ++len;
  while (word[len] >= '0' && word[len] <= '9') ++len;
  word[len] = '\0';
  auto value = parseBoundedLong(word, -2147483647L - 1, 2147483647L);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}
