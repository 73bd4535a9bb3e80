#include "pending_steps.h"

#include <unistd.h>

#include <cstring>

#include "debug_log.h"
#include "sender_context.h"

// Stand-ins: each ends with its step's failure code.

void makeFaxFileCombined(SenderContext& ctx) { traceEntry(ctx, "\nmakeFaxFileCombined: "); }

int baudCodeOf(const char* name) {
  static const struct {
    const char* name;
    int code;
  } kBaudTable[] = {{"300", 7},    {"1200", 9},   {"2400", 11}, {"4800", 12}, {"9600", 13},
                    {"19200", 14}, {"38400", 15}, {"EXTA", 14}, {"EXTB", 15}};
  for (const auto& row : kBaudTable)
    if (std::strcmp(row.name, name) == 0) return row.code;
  return 0;
}
