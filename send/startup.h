#pragma once

// The run of sendurant from its start to the dial loop, and its end.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/product_home.h"

struct SenderContext;

/// The steps that other parts of the sender provide, as the run calls them.
/// The defaults are the real steps; tests put doubles in their place.
struct SenderSteps {
  std::function<int(SenderContext&)> checkSystemStatus;
  std::function<int(SenderContext&, const char*, const char*)> igetModemCaps;
  std::function<int(SenderContext&, const char*, const char*)> InitModem;
  std::function<void(SenderContext&)> runDialLoop;
  std::function<void(SenderContext&)> ExitAll;
  SenderSteps();
};

/// Step 1: process id, start time and the invoker's real ids.
void beginRun(SenderContext& ctx);

/// The kill form "-K pid": SIGTERM to pid with the invoker's rights only.
/// None when `args` is not the kill form; else the exit status: 0 sent,
/// 255 not sent, 1 for an id that is not a number from 1 to INT_MAX.
std::optional<int> runKillForm(const std::vector<std::string>& args);

/// The whole run after beginRun; returns the exit status. `vostrelPath` is
/// fixed in the program (main passes nothing); only tests name another.
int runSender(SenderContext& ctx, const std::vector<std::string>& args, const SenderSteps& steps = SenderSteps(),
              const char* vostrelPath = kVostrelPath);
