#pragma once

// Several data files named for one job are not combined into one: the
// sender only writes the step's trace line.

struct SenderContext;

/// Several data files are not combined: only the trace line is written.
void makeFaxFileCombined(SenderContext& ctx);
