#include <string>
#include <vector>

#include "sender_context.h"
#include "startup.h"

int main(int argc, char** argv) {
  SenderContext& ctx = senderContext();
  beginRun(ctx);
  std::vector<std::string> args(argv, argv + argc);
  return runSender(ctx, args);
}
