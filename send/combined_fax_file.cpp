/*
 * Writes only the step's BEGIN trace line, so the job's data files stay apart.
 */
#include "combined_fax_file.h"

#include "debug_log.h"
#include "sender_context.h"

void makeFaxFileCombined(SenderContext& ctx) { traceEntry(ctx, "\nmakeFaxFileCombined: "); }
