#include "class2_session.h"

#include <chrono>
#include <cstring>
#include <string>

#include "class2_parse.h"
#include "debug_log.h"
#include "error_texts.h"
#include "modem_caps.h"
#include "port.h"
#include "reply_lines.h"
#include "reply_class.h"
#include "sender_context.h"
#include "session_report.h"
#include "status_entries.h"

namespace {

const char* const kSetMdmFaxSend = "\nsetMdmFaxSend: ";
const char* const kRcvChkFaxRsp = "\nrcvChkFaxRsp: ";

// CMDPrefix, the capability text, `rest` and CMDSuffix as one command; the
// result of writing it.
int writeCommand(SenderContext& ctx, int cap, const std::string& rest) {
  return writeCommandText(ctx, ctx.ModemCaps[CMDPrefix] + ctx.ModemCaps[cap] + rest + ctx.ModemCaps[CMDSuffix]);
}

std::string parmsText(const SessionParms& p, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i > 0 ? "," : "") + std::to_string(p[i]);
  return out;
}

void failEntry(SenderContext& ctx, const char* text) {
  setStatusText(ctx, text);
  makeStatusEntry(ctx, kEntryTimeOfDay);
}

// Replies that end the call before it began: the line, the number or the
// answering station is no fax.
struct CallRefusal {
  int firstClass, lastClass;
  const char* debug;
  const char* entry;
  int code;
};
const CallRefusal kRefusals[] = {
    {M_NDIAL, M_NDIAL, " M_NDIAL", "FAILED - NO DIALTONE", 152},
    {M_NOCARRIER_CLASS, M_NOCARRIER_CLASS, " M_BUSY", "FAILED - NO CARRIER", 151},
    {M_BUSY, M_BUSY, " M_BUSY", "FAILED - BUSY", 151},
    {M_VOICE, M_VOICE, " M_VOICE", "FAILED - VOICE ANSWER", 150},
    {7, 11, " M_DATA_CONNECTION", "FAILED - DATA MODEM", 153},
};
const CallRefusal& refusalFor(int cls) {
  for (const CallRefusal& r : kRefusals)
    if (cls >= r.firstClass && cls <= r.lastClass) return r;
  return kRefusals[0];
}

}  // namespace

int setMdmFaxSend(SenderContext& ctx) {
  traceEntry(ctx, kSetMdmFaxSend);
  ctx.iFinalError = 0;
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);

  // Each answer is read whole, up to its result code; the counts of
  // characters the modem used to be read with are limits on one line.
  if (writeCommand(ctx, Class2, "") && (readReply(ctx, 20, 6), !ParsePortInput(ctx, "OK"))) {
    ctx.iFinalError = 167;
    return 0;
  }

  int bitOrder = ctx.settings.outBitOrder == 1 ? 1 : 0;
  if (writeCommand(ctx, C2DataBitOrder, "=" + std::to_string(bitOrder)) &&
      (readReply(ctx, 20, 6), !ParsePortInput(ctx, "OK"))) {
    ctx.iFinalError = 168;
    return 0;
  }

  if (writeCommand(ctx, C2DCECapability, "?") && readReply(ctx, 20, 26) == 0) {
    writeDebugLogf(ctx, 7, "\n%s GOT DIS frame %s", kSetMdmFaxSend, ctx.PortIOBuffer);
    if (scanQueryReply(ctx.PortIOBuffer, ctx.REMOTE) > 0) ctx.CURRENT = ctx.REMOTE;
    if (ctx.is_binary) {
      ctx.CURRENT[6] = 1;  // BF
      ctx.CURRENT[4] = 2;  // DF
    }
  }

  ctx.CURRENT[1] = bitRateFor(ctx.settings.faxRate, ctx.ModemCaps, ctx.CURRENT[1]);
  ctx.CURRENT[0] = ctx.settings.resolution == 1 ? 1 : 0;
  ctx.REMOTE[0] = ctx.CURRENT[0];
  ctx.REMOTE[1] = ctx.CURRENT[1];

  if (writeCommand(ctx, C2DCECapability, "=" + parmsText(ctx.CURRENT, ctx.is_binary ? 8 : 2)))
    readReply(ctx, 20, 6);

  if (writeCommand(ctx, C2LocalID, "?")) {
    // The answer holds the identifier the modem keeps, up to 20 characters
    // between quotes: a fixed count of characters would leave its tail to
    // answer the next command.
    readReply(ctx, 20, 30);
    if (!ParsePortInput(ctx, "OK")) {
      ctx.iFinalError = 169;
      return 0;
    }
    if (ctx.settings.sLocalID.empty()) ctx.settings.sLocalID = kDefaultLocalId;
  }

  // The identifier stands between double quotes: a CR, LF or quote in it
  // would end the command and let the rest reach the modem as commands.
  if (writeCommand(ctx, C2LocalID, "=\"" + quotableText(ctx.settings.sLocalID) + "\""))
    readReply(ctx, 20, 10);

  writeDebugLogf(ctx, 7, "%s returning TRUE", kSetMdmFaxSend);
  return 1;
}

bool takeHangupCode(SenderContext& ctx) {
  int code = 0;
  if (!scanHangupCode(ctx.PortIOBuffer, code)) return false;
  ctx.iFinalError = finalErrorForHangup(code);
  return true;
}

int rcvChkFaxRsp(SenderContext& ctx, unsigned seconds) {
  traceEntry(ctx, kRcvChkFaxRsp);
  int tries = 3;
  ctx.iFinalError = 0;
  bool capabilitiesSeen = false;
  // A modem or line that keeps talking without deciding (RING after RING,
  // noise) is bounded as one reply is: by its lines and by its time.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds) +
                     std::chrono::seconds(kReplyTimeLimitSecs);
  std::size_t lines = 0;
  while (tries > 0) {
    if (lines++ == kMaxReplyLines) {
      writeDebugLogf(ctx, 5, "%s%d lines without a decision", kRcvChkFaxRsp, static_cast<int>(kMaxReplyLines));
      ctx.iFinalError = 171;
      return 0;
    }
    // The reports of a call come one line at a time; each is judged alone.
    int got = readReplyLine(ctx, seconds, kPortIOBufferSize - 1, until);
    if (got == -1 && capabilitiesSeen) {
      // No result behind the remote capabilities: the call goes on, as it
      // did when only their next line was awaited.
      writeDebugLogf(ctx, 5, "%s**> M_CONNECT or M_OK <** : send next page", kRcvChkFaxRsp);
      return 1;
    }
    if (got == -1 && lines > 1 && std::chrono::steady_clock::now() >= until) {
      // Lines came, none decided, and the time of one reply is up.
      writeDebugLogf(ctx, 5, "%sno decision within the time of one reply", kRcvChkFaxRsp);
      ctx.iFinalError = 171;
      return 0;
    }
    if (got == -1) {
      writeDebugLogf(ctx, 5, "%s iRetRcv = %d", kRcvChkFaxRsp, got);
      writeDebugLogf(ctx, 5, "%s returning FALSE", kRcvChkFaxRsp);
      return 0;
    }
    writeDebugLogf(ctx, 5, "%sReceived %d Command or STRING", kRcvChkFaxRsp, got);
    writeDebugLogf(ctx, 5, "%s PortIOBuffer: %s", kRcvChkFaxRsp, ctx.PortIOBuffer);
    int cls = parseInputBuffer(ctx, got);
    writeDebugLogf(ctx, 5, "%s inside CMD switch iRetCmd = %d", kRcvChkFaxRsp, cls);
    seconds = 20;

    switch (cls) {
      case M_OK:
      case M_CONNECT:
        writeDebugLogf(ctx, 5, "%s**> M_CONNECT or M_OK <** : send next page", kRcvChkFaxRsp);
        return 1;
      case M_ERROR:
        writeDebugLogf(ctx, 5, "%sExit the system with an ERROR", kRcvChkFaxRsp);
        ctx.iFinalError = 194;
        return 0;
      case M_NDIAL:
      case M_NOCARRIER_CLASS:
      case M_BUSY:
      case M_VOICE:
      case 7: case 8: case 9: case 10: case 11: {
        const CallRefusal& r = refusalFor(cls);
        writeDebugLogf(ctx, 5, "%s%s", kRcvChkFaxRsp, r.debug);
        failEntry(ctx, r.entry);
        ctx.iFinalError = r.code;
        return 0;
      }
      case C2CONNECTION:
        writeDebugLogf(ctx, 5, "%sC2CONNECTION", kRcvChkFaxRsp);
        tries = 3;
        break;
      case C2REMOTEDIS: {
        writeDebugLogf(ctx, 5, "%sC2REMOTEDIS", kRcvChkFaxRsp);
        scanRemoteReport(ctx.PortIOBuffer, "+FDIS", ctx.REMOTE);
        const SessionParms& r = ctx.REMOTE;
        writeDebugLogf(ctx, 5, "%s\tUPDATED DIS: %d,%d,%d,%d,%d,%d,%d,%d", kRcvChkFaxRsp, r[0], r[1], r[2], r[3],
                       r[4], r[5], r[6], r[7]);
        writeSessionParms(ctx, ctx.statusFd);
        // The reply goes on to its result code: OK lets the call go on, a
        // hang-up ends it. Left unread, that line would answer the next
        // command, and a remote station that sends its capabilities again
        // after AT+FDT would have the page data follow before CONNECT.
        capabilitiesSeen = true;
        break;
      }
      case C2CALLEDSTATIONID:
        writeDebugLogf(ctx, 5, "%sC2CALLEDSTATIONID", kRcvChkFaxRsp);
        ctx.sRemoteID = scanRemoteId(ctx.PortIOBuffer);
        writeDebugLogf(ctx, 5, "%s\tREMOTE: %s", kRcvChkFaxRsp, ctx.sRemoteID.c_str());
        formatStatusText(ctx, "CONNECTED WITH - %s", ctx.sRemoteID.c_str());
        makeStatusEntry(ctx, kEntryTimeOfDay);
        tries = 3;
        break;
      case C2CALLTERMINATION:
        writeDebugLogf(ctx, 5, "%s C2CALLTERMINATION", kRcvChkFaxRsp);
        // A report without a readable code still ended the call.
        if (!takeHangupCode(ctx)) ctx.iFinalError = kUnknownHangupCode;
        // The OK or ERROR behind the report belongs to it, not to the next
        // command.
        readReply(ctx, kByteGapSecs, kPortIOBufferSize - 1);
        return 0;
      case CMD_ABORT:
        writeDebugLogf(ctx, 5, "%s**> CMD_ABORT <** : send no more pages %s\r", kRcvChkFaxRsp, ctx.PortIOBuffer);
        ctx.iFinalError = 154;
        tries = 0;
        return 0;
      case CMD_NONE:
        writeDebugLogf(ctx, 5, "%s**> CMD_NONE <** : just get next command%s\n\r", kRcvChkFaxRsp, ctx.PortIOBuffer);
        ctx.iFinalError = 171;
        --tries;
        break;
      default:
        writeDebugLogf(ctx, 5, "%s**> DEFAULT CASE <** : no action %s", kRcvChkFaxRsp, ctx.PortIOBuffer);
        break;
    }
    writeDebugLogf(ctx, 5, "%s Out of SWITCH into while", kRcvChkFaxRsp);
  }
  writeDebugLogf(ctx, 5, "%s iRetRcv = %d", kRcvChkFaxRsp, 0);
  writeDebugLogf(ctx, 5, "%s returning FALSE", kRcvChkFaxRsp);
  return 0;
}
