/*
 * One SenderContext per process, made on the first call; every later call returns the same record.
 */
#include "sender_context.h"

SenderContext& senderContext() {
  static SenderContext context;
  return context;
}
