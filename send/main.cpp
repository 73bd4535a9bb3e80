#include <string>
#include <vector>

#include "sender_context.h"
#include "signals.h"
#include "startup.h"

int main(int argc, char** argv) {
  // First of all: the caller's signal mask, dispositions, timers and timer
  // slack stay with the caller.
  cleanStart(senderCleanStart());
  SenderContext& ctx = senderContext();
  beginRun(ctx);
  std::vector<std::string> args(argv, argv + argc);
  return runSender(ctx, args);
}
