#pragma once

// The session report: seven status lines that tell the remote station's
// capabilities (the REMOTE session parameters) in words.

#include <string>
#include <vector>

#include "sender_context.h"

/// The seven texts of the report for `p` (VR, BR, WD, LN, DF, EC, BF, ST).
std::vector<std::string> sessionReportLines(const SessionParms& p);

/// Writes the report from ctx.REMOTE as type 2 entries to `fd`, then flushes it.
void writeSessionParms(SenderContext& ctx, int fd);
