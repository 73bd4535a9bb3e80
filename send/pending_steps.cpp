#include "pending_steps.h"

#include <unistd.h>

#include <cstring>

#include "debug_log.h"
#include "sender_context.h"

// Stand-ins: each ends with its step's failure code.

void getDeviceFile(SenderContext& ctx, const char* name) {
  traceEntry(ctx, "\ngetDeviceFile: ");
  writeDebugLogf(ctx, 8, "%sBEGIN\t%s/%s", "\ngetDeviceFile: ", ctx.home.c_str(), name);
  ctx.iFinalError = 177;  // the devices file reader is not built yet
}

void getModemParams(SenderContext& ctx, const char* line, int /*first*/) {
  traceEntry(ctx, "\ngetModemParams: ");
  // Nothing is stored: the run then fails at the capability lookup (134).
  writeDebugLogf(ctx, 8, "%s FROM %s NOT READ", "\ngetModemParams: ", line);
}

int igetModemCaps(SenderContext& ctx, const char* /*modem*/, const char* /*path*/) {
  traceEntry(ctx, "\nigetModemCaps: ");
  return 0;  // no entry found: the start-up fails with 134
}

int checkSystemStatus(SenderContext& ctx) {
  traceEntry(ctx, "\ncheckSystemStatus: ");
  ctx.iFinalError = 176;  // the line cannot be taken yet
  return 0;
}

int InitModem(SenderContext& ctx, const char* /*init*/, const char* /*expect*/) {
  traceEntry(ctx, "\nInitModem: ");
  ctx.iFinalError = 173;  // the port cannot be opened for initialisation yet
  return 0;
}

void cleanPort(SenderContext& ctx) {
  traceEntry(ctx, "\ncleanPort: ");
  if (ctx.iPortIO >= 0) ::close(ctx.iPortIO);
  ctx.iPortIO = -1;
}

void runDialLoop(SenderContext& ctx) {
  traceEntry(ctx, "\nrunDialLoop: ");
  ctx.iFinalError = 140;  // the port cannot be opened for sending yet
}

void ExitAll(SenderContext& ctx) {
  traceEntry(ctx, "\nExitAll: ");
  writeDebugLogf(ctx, 1, "\nSendurant: iFinalError = %d \n", ctx.iFinalError);
}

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
