// Writing to the port: one command at a time from PortIOBuffer.
#include "port.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <string>

#include "debug_log.h"
#include "sender_context.h"
#include "signals.h"

namespace {

const char* const kWritePortText = "\nwritePortText: ";

}  // namespace

ssize_t writeToPort(SenderContext& ctx, const std::uint8_t* data, std::size_t n) {
  using Clock = std::chrono::steady_clock;
  auto deadline = Clock::now() + std::chrono::seconds(ctx.settings.answerWait);
  for (;;) {
    ssize_t w = ctx.iPortIO >= 0 ? ::write(ctx.iPortIO, data, n) : -1;
    if (w >= 0) return w;
    if (errno == EINTR) {
      handlePendingSignals(ctx);
      continue;
    }
    if (errno != EAGAIN) return -1;
    long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return -1;
    // A pty or serial line stopped by XOFF may still report room: wait a
    // little between attempts instead of spinning.
    struct pollfd p {ctx.iPortIO, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<long>(left, 20))) < 0 && errno == EINTR) handlePendingSignals(ctx);
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
    struct timespec pause {0, 10 * 1000 * 1000};
    if (::nanosleep(&pause, nullptr) != 0) handlePendingSignals(ctx);
  }
}

int writePortText(SenderContext& ctx) {
  writeDebugLogf(ctx, 10, "%s BEGIN", kWritePortText);
  std::size_t len = strnlen(ctx.PortIOBuffer, kPortIOBufferSize - 1);
  writeDebugLogf(ctx, 10, "%s\tBUFFFER:\t[%.*s]", kWritePortText, static_cast<int>(len), ctx.PortIOBuffer);
  int ok = 1;
  // The output buffer may still be full of page data: the text waits for
  // room as page data does, and goes out whole or not at all.
  const auto* text = reinterpret_cast<const std::uint8_t*>(ctx.PortIOBuffer);
  for (std::size_t done = 0; done < len;) {
    ssize_t n = writeToPort(ctx, text + done, len - done);
    if (n <= 0) {
      ctx.iFinalError = 172;
      ok = 0;
      break;
    }
    done += static_cast<std::size_t>(n);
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
