#pragma once

// The commands check and send: start the next due job.

#include <string>
#include <vector>

#include "spool_context.h"
#include "spool_dir.h"

/// What the modem status file <home>/tmp/lock says: 50 a receive in
/// progress, 51 a send, 0 free. The first line that begins with either text
/// decides.
int modemBusyResult(const std::string& content);

/// Result of a dispatch whose chosen job could not be started; its try is
/// not counted.
inline constexpr int kJobNotStarted = 58;

/// `check` and `send`: the busy test, then spoolDispatch.
int spoolCheck(SpoolContext& ctx, int argc, char** argv, bool sendMode);

/// Chooses a due job, marks it dispatched and starts its command line.
int spoolDispatch(SpoolContext& ctx, int argc, char** argv, bool sendMode);
