// Writing to the port: one command at a time from PortIOBuffer.
#include "port.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "debug_log.h"
#include "sender_context.h"

namespace {

const char* const kWritePortText = "\nwritePortText: ";

}  // namespace

int writePortText(SenderContext& ctx) {
  writeDebugLogf(ctx, 10, "%s BEGIN", kWritePortText);
  std::size_t len = strnlen(ctx.PortIOBuffer, kPortIOBufferSize - 1);
  writeDebugLogf(ctx, 10, "%s\tBUFFFER:\t[%.*s]", kWritePortText, static_cast<int>(len), ctx.PortIOBuffer);
  int ok = 1;
  if (len > 0) {
    ssize_t n;
    do {
      n = ctx.iPortIO >= 0 ? ::write(ctx.iPortIO, ctx.PortIOBuffer, len) : -1;
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(len)) {
      ctx.iFinalError = 172;
      ok = 0;
    }
  }
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);
  return ok;
}

int writePortString(SenderContext& ctx, const std::string& text) {
  std::memset(ctx.PortIOBuffer, 0, kPortIOBufferSize);
  std::memcpy(ctx.PortIOBuffer, text.data(), std::min<std::size_t>(text.size(), kPortIOBufferSize - 1));
  return writePortText(ctx);
}

int writeCommandText(SenderContext& ctx, const std::string& text) {
  dropStaleInput(ctx);
  std::string echo = text.substr(0, text.find_first_of("\r\n"));
  int written = writePortString(ctx, text);
  ctx.port.echo = written == 1 ? echo : std::string();
  return written;
}

int CanWriteComPort(SenderContext& ctx, int fd, int secs) {
  writeDebugLogf(ctx, 5, "\nSendurant: CanWriteComPort (fd[=%d, secs=%d) ", fd, secs);
  writeDebugLogf(ctx, 15, "\nSELECT() going to do it on WRITE port");
  struct pollfd p {fd, POLLOUT, 0};
  int r = ::poll(&p, 1, secs < 0 ? 0 : secs * 1000);
  writeDebugLogf(ctx, 5, "\nSendurant: CanWriteComPort: Select() returns %d", r);
  return r < 0 ? 1 : 0;
}
