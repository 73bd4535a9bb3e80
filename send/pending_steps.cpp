#include "pending_steps.h"

#include <unistd.h>

#include "debug_log.h"
#include "sender_context.h"

// Stand-ins: each ends with its step's failure code.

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
