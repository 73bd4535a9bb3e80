/*
 * Turns one modem reply in a fixed-size buffer into a single reply code. classifyReply makes two
 * passes over fixed tables, Class 2 reports first and the classic result texts only when no Class
 * 2 row matched; within a pass each matching row overwrites the result. bufferHolds does the raw
 * search for both passes. parseInputBuffer runs this on ctx.PortIOBuffer and logs one debug line
 * per matched row.
 */
#include "reply_class.h"

#include <cstring>
#include <string>

#include "common/indexof.h"
#include "debug_log.h"
#include "sender_context.h"

const Class2Response Class2ResponseTable[9] = {
    {"+FCON", "Fax connection response", C2CONNECTION},
    {"+FDCS:", "Report current session", C2CURRENTSESSION},
    {"+FDIS:", "Report remote identification", C2REMOTEDIS},
    {"+FCFR", "Indicate confirmation to receive", C2CONFIRMRECEIVE},
    {"+FTSI:", "Report the transmit station ID", C2TRANSMITSTATIONID},
    {"+FCSI:", "Report the called station ID", C2CALLEDSTATIONID},
    {"+FPTS:", "Page transfer status", C2PAGETRANSFERSTATUS},
    {"+FET:", "Post page message response", C2POSTPAGERESPONSE},
    {"+FHNG", "Call termination with status", C2CALLTERMINATION},
};

// Only the last column becomes the result; the second column plays no part in classification.
const ModemResult ModemResultTable[14] = {
    {"OK", 0, 0, 0},         {"CONNECT", 1, 0, 6},    {"RING", 2, 0, 12},        {"NO CARRIER", 3, 0, 3},
    {"ERROR", 4, 0, 1},      {"CONNECT 12", 5, 0, 7}, {"CONNECT 24", 6, 0, 8},   {"CONNECT 48", 7, 0, 9},
    {"CONNECT 96", 8, 0, 10}, {"CONNECT 14", 9, 0, 11}, {"NO DIALTONE", 10, 0, 2}, {"BUSY", 11, 0, 4},
    {"FAX", 12, 0, 13},      {"VOICE", 99, 0, 5},
};

bool bufferHolds(const char* buf, std::size_t size, const char* text) {
  std::size_t n = std::strlen(text);
  // An empty text would match at offset zero of any buffer, so it counts as absent.
  if (n == 0 || n > size) return false;
  return memmem(buf, size, text, n) != nullptr;
}

ReplyClass classifyReply(const char* buf, std::size_t size, int length) {
  ReplyClass rc;
  if (length != 0) {
    rc.result = CMD_ABORT;
    return rc;
  }
  // The override texts are searched in the reply up to its first zero byte;
  // the buffer may be full without one, so search a terminated copy.
  std::size_t textLen = strnlen(buf, size);
  std::string reply(buf, textLen);
  for (const auto& row : Class2ResponseTable) {
    if (!bufferHolds(buf, size, row.prefix)) continue;
    ++rc.class2Matches;
    // Every matching row applies these overrides again, so "+FCON" plus "NO CARRIER" in one reply
    // gives 3, not 1000.
    if (indexOf(reply.c_str(), "+FHNG: 11") >= 0) rc.result = M_BUSY;
    else if (indexOf(reply.c_str(), "NO CARRIER") >= 0) rc.result = M_NOCARRIER_CLASS;
    else rc.result = row.code;
  }
  // A Class 2 match skips the classic table entirely: "+FHNG" followed by "OK" stays 1008.
  if (rc.result != CMD_NONE) return rc;
  for (const auto& row : ModemResultTable) {
    if (!bufferHolds(buf, size, row.text)) continue;
    ++rc.resultMatches;
    // For "CONNECT 9600" both "CONNECT" (6) and the later "CONNECT 96" (10) match, and the later
    // row leaves 10.
    rc.result = row.responseClass;
  }
  return rc;
}

int parseInputBuffer(SenderContext& ctx, int length) {
  static const char* const kPrefix = "\nparseInputBuffer: ";
  traceEntry(ctx, kPrefix);
  writeDebugLogf(ctx, 5, "%s iBufferLength = %d : %.*s", kPrefix, length, kPortIOBufferSize, ctx.PortIOBuffer);
  // Returns before classifyReply so that no match lines are logged for an incomplete read.
  if (length != 0) {
    writeDebugLogf(ctx, 5, "%s must be a binary command FOR NOW, ABORT", kPrefix);
    return CMD_ABORT;
  }
  ReplyClass rc = classifyReply(ctx.PortIOBuffer, kPortIOBufferSize, length);
  for (int i = 0; i < rc.class2Matches; ++i)
    writeDebugLogf(ctx, 5, "PARSE FOUND Command: %.*s\n\r", kPortIOBufferSize, ctx.PortIOBuffer);
  for (int i = 0; i < rc.resultMatches; ++i)
    writeDebugLogf(ctx, 5, "CMD_NONE: PARSE FOUND Command: %.*s\n\r", kPortIOBufferSize, ctx.PortIOBuffer);
  return rc.result;
}
