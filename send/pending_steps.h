#pragma once

// Steps of the run that other parts of the sender provide. Until a step is
// built, its stand-in in pending_steps.cpp ends with the step's own failure
// code; none pretends success. When a step is built in its own file, its
// stand-in and declaration leave here and this header includes the step's
// header instead, so callers do not change.

#include "devices_line.h"
#include "dial_loop.h"
#include "handover.h"
#include "modem_init.h"
#include "port.h"
#include "modem_caps.h"

struct SenderContext;

/// The exit path (exit_path.cpp): tells the receiving daemon the line is
/// free, reports the job status to the spooler, cleans up and starts the
/// post-process script. The caller then ends the process with iFinalError.
void ExitAll(SenderContext& ctx);

/// Several data files are not combined: only the trace line is written.
void makeFaxFileCombined(SenderContext& ctx);
