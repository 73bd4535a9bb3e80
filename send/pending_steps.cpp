#include "pending_steps.h"

#include <unistd.h>

#include "debug_log.h"
#include "sender_context.h"

// Stand-ins: each ends with its step's failure code.

void runDialLoop(SenderContext& ctx) {
  traceEntry(ctx, "\nrunDialLoop: ");
  ctx.iFinalError = 140;  // the port cannot be opened for sending yet
}

void makeFaxFileCombined(SenderContext& ctx) { traceEntry(ctx, "\nmakeFaxFileCombined: "); }
