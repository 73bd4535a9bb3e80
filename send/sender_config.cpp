/*
 * Reads the sender's settings from the configuration file and a debug level from a small file.
 * readConfigFile gives readConfigKeys one handler per key, and each handler writes into
 * ctx.settings only when its key carried an integer. readDebugFile reads at most 63 bytes and
 * keeps their leading integer.
 */
#include "sender_config.h"

#include <climits>
#include <cstdio>

#include "common/config_file.h"
#include "common/numbers.h"
#include "sender_context.h"
#include "sender_messages.h"

void readConfigFile(SenderContext& ctx) {
  SenderSettings& s = ctx.settings;
  ConfigPolicy policy;
  policy.everyKey = true;
  readConfigKeys(ctx.configPath,
                 {{"FlowControl",
                   [&](std::optional<int> v) {
                     // A key without an integer leaves the handshake as it was and prints nothing.
                     if (!v) return;
                     s.handshake = *v;
                     if (ctx.iDebugLevel >= 5) {
                       std::printf(msg::kFlowControl, s.handshake);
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
  // One byte is held back so that buf[n] stays inside the buffer even when the file fills all 63
  // bytes read.
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // Only the leading number of the first word counts ("7\n" and "7x" read 7).
  LeadingNumber number = readLeadingNumber(buf);
  // A value outside int is refused, not clamped: a file holding 3000000000 gives none.
  if (!number.digits || number.value < INT_MIN || number.value > INT_MAX) return std::nullopt;
  return static_cast<int>(number.value);
}
