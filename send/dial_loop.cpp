#include "dial_loop.h"

#include <unistd.h>

#include <csignal>
#include <string>

#include "debug_log.h"
#include "modem_caps.h"
#include "page_send.h"
#include "port.h"
#include "sender_context.h"
#include "signals.h"
#include "status_entries.h"

namespace {

const char* const kMain = "\nMain: ";

}  // namespace

void runDialLoop(SenderContext& ctx) {
  SenderSettings& s = ctx.settings;
  ctx.iRetryTries = s.retryTries;
  ctx.iNumberIndex = 0;
  ctx.bContinueDialing = true;
  ctx.iFinalError = 0;
  bool sent = false;
  int numbersLeft = static_cast<int>(s.numbers.size());
  writeDebugLogf(ctx, 6, "%sSTATUS FILE: %s", kMain, ctx.statusPath.c_str());

  while (numbersLeft > 0 && ctx.iRetryTries > 0 && ctx.bContinueDialing && ctx.statusFd >= 0) {
    ctx.iFinalError = 0;
    ::alarm(0);
    installSignalHandlers(ctx);
    handlePendingSignals(ctx);

    // A number that cannot be called leaves the run failed, whatever the
    // numbers before it received: the closing entry, the exit status and
    // the job status must tell the same.
    sent = false;
    // The port the caller was allowed to open, never the path opened again.
    if (reopenTestedPort(ctx) < 0) {
      setStatusText(ctx, "FAILED - PORT OPEN");
      makeStatusEntry(ctx, kEntryTimeOfDay);
      ctx.iFinalError = 140;
      --ctx.iRetryTries;
      sleepChecked(ctx, s.retryWait);
      break;
    }
    if (!setMdmData(ctx, ctx.statusFd)) {
      CloseComPort(ctx);
      --ctx.iRetryTries;
      sleepChecked(ctx, s.retryWait);
      break;
    }
    ::setpgid(0, 0);

    sent = false;
    while (ctx.iRetryTries > 0 && !sent) {
      // A reply left unread by the last call would answer this try's
      // first command and shift every reply after it by one.
      std::string wait = ctx.ModemCaps[CMDPrefix] + ctx.ModemCaps[WaitForCD] + std::to_string(s.answerWait) +
                         ctx.ModemCaps[CMDSuffix];
      bool okay = writeCommandText(ctx, wait) == 1;
      if (okay) {
        readReply(ctx, 20, 6);
        okay = ParsePortInput(ctx, "OK") == 1;
      }
      if (okay) {
        formatStatusText(ctx, "CALLING %d", s.retryTries - ctx.iRetryTries + 1);
        makeStatusEntry(ctx, kEntryTimeOfDay);
        sent = TransmitFax(ctx) == 1;
        if (!sent) writeDebugLogf(ctx, 5, "%sFailed TransmitFax iFinalError %d", kMain, ctx.iFinalError);
      }
      if (!sent) {
        --ctx.iRetryTries;
        sleepChecked(ctx, s.retryWait);
      }
    }

    // Which number received the document, when there are several: a run
    // that fails on a later number must show what the earlier ones got.
    if (sent && s.numbers.size() > 1) {
      formatStatusText(ctx, "FAX SENT TO %s", s.numbers[ctx.iNumberIndex].c_str());
      makeStatusEntry(ctx, kEntryTimeOfDay);
    }
    --numbersLeft;
    ++ctx.iNumberIndex;
    if (sent) ctx.iRetryTries = s.retryTries;
    sleepChecked(ctx, 4);
    hangUpModem(ctx);
    sleepChecked(ctx, 1);
    CloseComPort(ctx);
  }

  writeDebugLogf(ctx, 1, "%sLAST ENTRY iFinalError = %d iRetryTries = %d", kMain, ctx.iFinalError, ctx.iRetryTries);
  // The closing entry tells the outcome that the exit status and the job
  // status tell: a failed run has no "SENT" line, whatever pages went out.
  if (sent) {
    formatStatusText(ctx, "%s %03d of %03d Page(s)", kSentStatusWord, ctx.iPagesSent, ctx.iMaxPgs);
  } else {
    // A run that sent nothing is never reported as sent, also when no
    // step recorded a reason (a refused wait for the carrier).
    if (ctx.iFinalError == 0) ctx.iFinalError = 9999;
    formatStatusText(ctx, "FAILED STATUS %d", ctx.iFinalError);
  }
  makeStatusEntry(ctx, kEntryDuration);
}
