#pragma once

// Classification of one modem reply into one number: Class 2 reports first
// (1000-1008, or 4/3 for a hang-up that means busy/no carrier), else the
// classic result texts (0-13), else -1. In both tables the last matching row
// decides, and the texts are looked for at every position of the reply
// buffer, also behind zero bytes left by an earlier, longer reply.

#include <cstddef>

struct Class2Response {
  const char* prefix;
  const char* description;
  int code;
};
struct ModemResult {
  const char* text;
  int row;
  int zero;
  int responseClass;
};

enum ReplyCode : int {
  CMD_ABORT = -255,
  CMD_NONE = -1,
  M_OK = 0,
  M_ERROR = 1,
  M_NDIAL = 2,
  M_NOCARRIER_CLASS = 3,  // logged as M_BUSY
  M_BUSY = 4,
  M_VOICE = 5,
  M_CONNECT = 6,
  M_RING = 12,
  M_FAX = 13,
  C2CONNECTION = 1000,
  C2CURRENTSESSION = 1001,
  C2REMOTEDIS = 1002,
  C2CONFIRMRECEIVE = 1003,
  C2TRANSMITSTATIONID = 1004,
  C2CALLEDSTATIONID = 1005,
  C2PAGETRANSFERSTATUS = 1006,
  C2POSTPAGERESPONSE = 1007,
  C2CALLTERMINATION = 1008,
};

extern const Class2Response Class2ResponseTable[9];
extern const ModemResult ModemResultTable[14];

struct ReplyClass {
  int result = CMD_NONE;
  int class2Matches = 0;  // rows of Class2ResponseTable found
  int resultMatches = 0;  // rows of ModemResultTable found
};

/// Classifies the reply in buf[0..size) whose read ended with `length`
/// (0: complete). Any other length gives CMD_ABORT without looking.
ReplyClass classifyReply(const char* buf, std::size_t size, int length);

/// Does `text` stand at any position of buf[0..size), zero bytes included?
bool bufferHolds(const char* buf, std::size_t size, const char* text);

struct SenderContext;

/// Classifies the reply in ctx.PortIOBuffer (length: the result of
/// readReplyLine or readReply), with its debug log lines.
int parseInputBuffer(SenderContext& ctx, int length);
