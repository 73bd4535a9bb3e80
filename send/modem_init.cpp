#include "modem_init.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "debug_log.h"
#include "modem_caps.h"
#include "port.h"
#include "reply_class.h"
#include "sender_context.h"
#include "signals.h"

namespace {
const char* const kPrefix = "\nInitModem: ";
}

int stripEcho(char* buf, int size, int length, const char* init) {
  int initLen = static_cast<int>(std::strlen(init));
  if (initLen == 0 || length < initLen || strncasecmp(buf, init, static_cast<std::size_t>(initLen)) != 0)
    return length;
  // The echo ends with the command's own line end (CR, perhaps LF).
  int cut = initLen;
  while (cut < length && buf[cut] != '\r' && buf[cut] != '\n') ++cut;
  if (cut < length && buf[cut] == '\r') ++cut;
  if (cut < length && buf[cut] == '\n') ++cut;
  int rest = length - cut;
  std::memmove(buf, buf + cut, static_cast<std::size_t>(rest));
  std::memset(buf + rest, 0, static_cast<std::size_t>(size - rest));
  return rest;
}

int InitModem(SenderContext& ctx, const char* init, const char* expect) {
  traceEntry(ctx, kPrefix);
  ctx.iFinalError = 0;
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);
  const char* path = ctx.settings.portPath.c_str();

  // The port the caller was allowed to open, never the path opened again.
  int fd = reopenTestedPort(ctx);
  if (fd < 0) {
    writeDebugLogf(ctx, 7, "%s Unable to open <%s> ERRNO %d", kPrefix, path, errno);
    ctx.iFinalError = 173;
    return 0;
  }
  writeDebugLogf(ctx, 7, "%s iPortIO %s OPENED as file %d", kPrefix, path, fd);

  PortState& ps = ctx.port;
  writeDebugLogf(ctx, 7, "%s tcgetattr iPortIO %d ", kPrefix, fd);
  int got = ::tcgetattr(fd, &ps.PortSettings);
  writeDebugLogf(ctx, 7, "%s tcgetattr status: %d ERRNO %d", kPrefix, got, got != 0 ? errno : 0);
  ps.settingsValid = got == 0;
  const struct termios& t = ps.PortSettings;
  writeDebugLogf(ctx, 7, "%s\tGET c_cflag %d", kPrefix, static_cast<int>(t.c_cflag));
  writeDebugLogf(ctx, 7, "%s\tGET c_iflag %d", kPrefix, static_cast<int>(t.c_iflag));
  writeDebugLogf(ctx, 7, "%s\tGET c_oflag %d", kPrefix, static_cast<int>(t.c_oflag));
  writeDebugLogf(ctx, 7, "%s\tGET c_lflag %d", kPrefix, static_cast<int>(t.c_lflag));
  writeDebugLogf(ctx, 7, "%s\tGET c_cc %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", kPrefix, t.c_cc[0], t.c_cc[1],
                 t.c_cc[2], t.c_cc[3], t.c_cc[4], t.c_cc[5], t.c_cc[6], t.c_cc[7], t.c_cc[8], t.c_cc[9], t.c_cc[10],
                 t.c_cc[11], t.c_cc[12], t.c_cc[13], t.c_cc[14]);

  // Settings that could not be read are not applied (a garbage record would
  // reach the line): that counts as a failure to set the port.
  int set = -1;
  if (got == 0) {
    applyRawMode(ps.PortSettings, ctx.settings.dataRate);
    set = ::tcsetattr(fd, TCSANOW, &ps.PortSettings);
  }
  // A handshake failure does not fail the initialisation; its code must
  // not outlive it either.
  setModemHandshake(ctx, ctx.fileErrorLog);
  ctx.iFinalError = 0;
  if (set != 0) {
    writeDebugLogf(ctx, 7, "%s Couldn't TCSETA or tcsetattr %d", kPrefix, set);
    CloseComPort(ctx);
    ctx.iFinalError = 174;
    return 0;
  }

  // Whatever the modem said before our command is not its answer to it.
  int drained = dropStaleInput(ctx);
  writeDebugLogf(ctx, 7, "%s READ %d (Cleared Input) , errno %d", kPrefix, drained, errno);

  int len = std::snprintf(ctx.PortIOBuffer, kPortIOBufferSize, "%s%s", init, ctx.ModemCaps[CMDSuffix].c_str());
  writeDebugLogf(ctx, 7, "%s Write string [%s] STATUS %d, ERRNO %d", kPrefix, ctx.PortIOBuffer, len, 0);
  int written = writePortText(ctx);
  sleepChecked(ctx, 1);
  if (!written) {
    writeDebugLogf(ctx, 7, "%s Couldn't write to fxdev %d", kPrefix, fd);
    CloseComPort(ctx);
    return 0;
  }

  writeDebugLogf(ctx, 7, "%s Read the fax device response errno %d", kPrefix, 0);
  // The answer is read whole, up to its result code: a single read took
  // what had come so far, and a modem still busy with a reset left the rest
  // of its answer to the next command. The first byte within 2 s, as before.
  int answered = readReply(ctx, 2, kPortIOBufferSize - 1);
  writeDebugLogf(ctx, 5, "\nselect() returned a value of '%d'", answered == -1 ? 0 : 1);
  int replyLen = static_cast<int>(strnlen(ctx.PortIOBuffer, kPortIOBufferSize));
  writeDebugLogf(ctx, 7, "%s Read response %s length %d, errno %d", kPrefix, ctx.PortIOBuffer, replyLen, 0);
  if (replyLen > static_cast<int>(std::strlen(init))) {
    writeDebugLogf(ctx, 7, "%s STRIP echoed spInitString from input", kPrefix);
    stripEcho(ctx.PortIOBuffer, kPortIOBufferSize, replyLen, init);
  }
  writeDebugLogf(ctx, 7, "%s Read first response from InitModem: [%s]", kPrefix, ctx.PortIOBuffer);

  if (expect != nullptr) {
    writeDebugLogf(ctx, 7, "%s Test first response for %s", kPrefix, expect);
    int cls = parseInputBuffer(ctx, 0);
    if (cls != M_OK && std::strcmp(expect, "OK") == 0) {
      writeDebugLogf(ctx, 5, "%s FAILED FIRST %s Return and retry.", kPrefix, init);
      CloseComPort(ctx);
      sleepChecked(ctx, 1);
      ctx.iFinalError = 175;
      return 0;
    }
  }
  CloseComPort(ctx);
  return 1;
}
