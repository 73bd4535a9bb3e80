#include "pending_steps.h"

#include <unistd.h>

#include "debug_log.h"
#include "sender_context.h"

// Stand-ins: each ends with its step's failure code.

void makeFaxFileCombined(SenderContext& ctx) { traceEntry(ctx, "\nmakeFaxFileCombined: "); }
