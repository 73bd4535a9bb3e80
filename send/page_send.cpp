#include "page_send.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "class2_parse.h"
#include "class2_session.h"
#include "common/fax_header.h"
#include "common/full_io.h"
#include "common/job_status.h"
#include "common/privilege.h"
#include "common/regular_file.h"
#include "debug_log.h"
#include "end_verdict.h"
#include "modem_caps.h"
#include "port.h"
#include "sender_context.h"
#include "sender_options.h"
#include "signals.h"
#include "spool_report.h"
#include "status_entries.h"

namespace {

const char* const kTransmitFax = "\nTransmitFax: ";

std::string command(const SenderContext& ctx, const std::string& body) {
  return ctx.ModemCaps[CMDPrefix] + body + ctx.ModemCaps[CMDSuffix];
}

void failEntry(SenderContext& ctx, const char* text) {
  setStatusText(ctx, text);
  makeStatusEntry(ctx, kEntryTimeOfDay);
}

// Reads `n` bytes as one block: true only when all of them came.
bool readBlock(int fd, std::uint8_t* buf, std::size_t n) { return readFully(fd, buf, n) == n; }

// The data file, reopened for each call with the caller's own rights, never
// through a symbolic link and only as a regular file: the file checked at
// the start cannot be swapped for one the caller may not read. The open
// itself must not wait while the line is held: not on a FIFO put in the
// file's place, nor on a lease its owner holds on it.
int openDataFile(const SenderContext& ctx) {
  int fd = keepIfRegularFile(
      openAsInvoker(ctx.invoker, ctx.settings.sendFile.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  int fl = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

struct Transmission {
  SenderContext& ctx;
  std::vector<std::uint8_t> buffer;
  std::size_t chunk = 0;
  int fd = -1;
  tFaxHdr header{};
  std::uint32_t pageLength = 0;
  bool coverSent = false;
  bool stop = false;
  bool cut = false;  // the page's data ended early in the file
  bool documentEnded = false;
  bool endAnswerDue = false;  // "AT+FET=2" written: its answer decides the call
  int pageCount = 1;
  unsigned replyWait = 0;

  explicit Transmission(SenderContext& c) : ctx(c) {}
  ~Transmission() {
    if (fd >= 0) ::close(fd);
  }

  bool allocate() {
    for (int a = 10; kFullPageBuffer * a / 10 > 32000; --a) {
      std::size_t size = kFullPageBuffer * a / 10;
      try {
        chunk = chunkSizeFor(size);
        buffer.resize(2 * chunk);
      } catch (const std::bad_alloc&) {
        continue;
      }
      writeDebugLogf(ctx, 6, "%sOriginal buffer size: %d", kTransmitFax, static_cast<int>(size));
      writeDebugLogf(ctx, 6, "%sModified buffer size: %d", kTransmitFax, static_cast<int>(chunk));
      writeDebugLogf(ctx, 6, "%sPage Buffer SIZE %d", kTransmitFax, static_cast<int>(chunk));
      return true;
    }
    return false;
  }

  void sendPageData() {
    std::uint32_t remainder = pageLength;
    int quote = escapeByteOf(ctx.ModemCaps[QuoteChar]);
    std::size_t limit = static_cast<std::size_t>(onBoardBufferOf(ctx.ModemCaps) > 0 ? onBoardBufferOf(ctx.ModemCaps) : 0);
    PortWrite write = [this](const std::uint8_t* d, std::size_t n) {
      ssize_t w = writeToPort(ctx, d, n);
      writeDebugLogf(ctx, 4, "%s WROTE fxdev %d", kTransmitFax, static_cast<int>(w));
      return w;
    };
    while (remainder != 0 && !stop) {
      std::size_t n = std::min<std::size_t>(chunk, remainder);
      bool whole = readBlock(fd, buffer.data(), n);
      writeDebugLogf(ctx, 4, "\nDEBUG: Read %d bytes.", static_cast<int>(n));
      writeDebugLogf(ctx, 4, "\nDEBUG: ulRead = %ld", whole ? 1L : 0L);
      if (whole) {
        remainder -= static_cast<std::uint32_t>(n);
        // allocate made room for every byte of a chunk doubled.
        assert(2 * n <= buffer.size());
        std::size_t doubled = doubleEscapes(buffer.data(), n, quote);
        writeDebugLogf(ctx, 4, "%slDLE Counter %ld", kTransmitFax, static_cast<long>(doubled - n));
        n = doubled;
      } else {
        // The file ends inside the page: what the modem got of it is no
        // page, and no later one can follow it.
        n = 0;
        remainder = 0;
        cut = true;
        stop = true;
        ctx.iFinalError = kPageDataCut;
      }
      writeDebugLogf(ctx, 4, "%sRead %lu bytes from fax file REMAINDER %lu", kTransmitFax,
                     static_cast<unsigned long>(n), static_cast<unsigned long>(remainder));
      if (n == 0) break;
      int r = writeInPieces(buffer.data(), n, limit, write);
      if (r != 1) {
        if (r < 0) ctx.iFinalError = 9999;
        stop = true;
        writeDebugLog(ctx, "\nERROR: Failed write to modem!", 1);
      }
    }
  }

  void endPage() {
    // A failed write of page data stays the reason of the call, whatever
    // the commands that end the page report.
    const bool failedBefore = stop;
    const int reason = ctx.iFinalError;
    const std::string& eos = ctx.ModemCaps[EndOfStream];
    writeDebugLogf(ctx, 10, "\nINFO: about to write <DLE><ETX>: 0x%x, 0x%x",
                   eos.size() > 0 ? static_cast<unsigned char>(eos[0]) : 0,
                   eos.size() > 1 ? static_cast<unsigned char>(eos[1]) : 0);
    // The flow control is switched in command mode only: written before the
    // end of the page, the command would reach the remote station as page data.
    // The answer to the end of the data is read whole: a modem on RTS/CTS
    // puts an XON in front of it, which a count of characters took for part
    // of the answer, leaving its line feed to answer the next command.
    // No limit of 6 on its line: the answer may be a hang-up report, whose
    // code must be read whole.
    // The page counts only when the modem confirms its end. Without that
    // the call ends here: a command written now would meet a modem still
    // busy with the page, and its late answer would be taken for the
    // command's, putting every later answer a step behind.
    bool confirmed = false;
    if (writePortString(ctx, eos)) {
      int got = readReply(ctx, replyWait, kPortIOBufferSize - 1);
      EndVerdict verdict = judgePageEnd(got, replyLinesOf(ctx.PortIOBuffer));
      confirmed = verdict.confirmed;
      if (!confirmed) {
        writeDebugLogf(ctx, 5, "%sEnd of page %d not confirmed: %d", kTransmitFax, pageCount, verdict.finalError);
        if (verdict.noCarrier && !failedBefore) failEntry(ctx, "FAILED - NO CARRIER");
        ctx.iFinalError = verdict.finalError;
      }
    }
    // A page cut short is ended only to bring the modem back to commands:
    // no page punctuation follows, so the remote station is never told the
    // page or the document is complete.
    if (!confirmed || cut) {
      stop = true;
      if (failedBefore) ctx.iFinalError = reason;
      return;
    }
    if (ctx.settings.handshake != 1 && writeCommandText(ctx, command(ctx, ctx.ModemCaps[FlowHardware])))
      readReply(ctx, replyWait, 6);
    // Only a page whose data went out whole was completed.
    if (!stop) {
      ++ctx.iPagesSent;
      setStatusText(ctx, completedText(header.page_num(), coverSent, ctx.iMaxPgs).c_str());
      makeStatusEntry(ctx, kEntryTimeOfDay);
    }

    std::string punctuation = ctx.ModemCaps[CMDPrefix] + ctx.ModemCaps[C2TxPagePunctuation];
    writeDebugLogf(ctx, 4, "\niMaxPgs=%d,  page_count=%d\n", ctx.iMaxPgs, pageCount);
    if (ctx.iMaxPgs > pageCount) {
      writeDebugLogf(ctx, 9, "%s LAST PAGE %d, TOTAL PAGE %d", kTransmitFax, header.page_num(), header.num_pages());
      if (ctx.iDebugLevel >= 10) failEntry(ctx, "About to send AT+PFET2");
      if (readFaxHdr(fd, header)) {
        pageLength = header.data_len();
        writeDebugLogf(ctx, 9, "%s NEW PAGE %d LENGTH %d:", kTransmitFax, header.page_num(),
                       static_cast<int>(pageLength));
        if (pageLength == 0) {
          // Pages were announced that the file does not hold.
          writeDebugLogf(ctx, 4, "%sPAGE %d OF %d HOLDS NO DATA", kTransmitFax, pageCount + 1, ctx.iMaxPgs);
          ctx.iFinalError = kDocumentEndsEarly;
          stop = true;
        }
      } else {
        writeDebugLog(ctx, "\nDEBUG: FAILED READ OF PAGE HEADER!", 4);
        pageLength = 0;
        ctx.iFinalError = 9999;
        stop = true;  // the document ends here, incomplete
      }
    } else {
      pageLength = 0;
      if (!stop) ctx.iFinalError = 0;
    }
    bool last = pageLength == 0;
    if (writeCommandText(ctx, punctuation + (last ? "2" : "0") + ctx.ModemCaps[CMDSuffix])) {
      if (last && !stop) documentEnded = endAnswerDue = true;
    } else {
      stop = true;
    }
    if (failedBefore) ctx.iFinalError = reason;
    writeDebugLogf(ctx, 3, "%s DONE LAST WRITE TO PORT ", kTransmitFax);
  }

  int run();
};

int Transmission::run() {
  SenderSettings& s = ctx.settings;
  if (!allocate()) {
    failEntry(ctx, "FAILED - INSUFFICIENT MEMORY");
    ctx.iFinalError = 143;
    return 0;
  }
  if (!setMdmFaxRate(ctx, ctx.statusFd)) return 0;

  // The data file is opened and its first header read before the set-up,
  // so that a binary document is set up as one from the first call on.
  fd = openDataFile(ctx);
  if (fd < 0) {
    writeDebugLogf(ctx, 6, "%sCouldn't open fax file: %s", kTransmitFax, s.sendFile.c_str());
    ctx.bContinueDialing = false;
    failEntry(ctx, "FAILED - FAX FILE OPEN");
    ctx.iFinalError = 9999;
    return 0;
  }
  bool haveHeader = readFaxHdr(fd, header);
  writeDebugLogf(ctx, 4, "%stFaxHdr size = %d, read %d", kTransmitFax, static_cast<int>(kFaxHdrSize),
                 haveHeader ? 1 : 0);
  if (!haveHeader) {
    ctx.iFinalError = 9999;
    return 0;
  }
  pageLength = header.data_len();
  writeDebugLogf(ctx, 4, "%s Read fax header SIZE: %lu", kTransmitFax, static_cast<unsigned long>(pageLength));
  writeDebugLogf(ctx, 4, "%sPAGE NB: %d PAGE LENGTH is %lu", kTransmitFax, header.page_num(),
                 static_cast<unsigned long>(pageLength));
  ctx.is_binary = header.is_binary() == 1;
  if (pageLength == 0 && header.num_pages() > 0) {
    // Pages announced and none held: no call for a document that cannot go out.
    ctx.iFinalError = kDocumentEndsEarly;
    return 0;
  }

  if (!setMdmFaxSend(ctx)) return 0;

  const SessionParms& cur = ctx.CURRENT;
  std::string resolution = ctx.ModemCaps[C2DCECapability] + "=" + std::to_string(s.resolution == 1 ? 1 : 0);
  if (ctx.is_binary)
    resolution += formatString(",%d,%d,%d,%d,%d,%d,%d", cur[1], cur[2], cur[3], 2, cur[5], 1, cur[7]);
  writeDebugLogf(ctx, 10, "%sis_binary=%d,  Compresss=%d,  Binfile=%d", kTransmitFax, ctx.is_binary ? 1 : 0, cur[4],
                 cur[6]);
  if (writeCommandText(ctx, command(ctx, resolution)) && (readReply(ctx, 20, 6), !ParsePortInput(ctx, "OK"))) {
    failEntry(ctx, "FAILED - NORMAL/FINE");
    ctx.iFinalError = 9999;
    return 0;
  }
  const std::string& flow = s.handshake == 1 ? ctx.ModemCaps[FlowSoftware] : ctx.ModemCaps[FlowHardware];
  if (writeCommandText(ctx, command(ctx, flow)) && (readReply(ctx, 20, 6), !ParsePortInput(ctx, "OK"))) {
    failEntry(ctx, "FAILED - MODEM Flow Control Setting");
    ctx.iFinalError = 9999;
    return 0;
  }

  // The number goes into a modem command: anything outside the dial
  // alphabet could end the command and add others.
  const std::string number =
      ctx.iNumberIndex >= 0 && ctx.iNumberIndex < static_cast<int>(s.numbers.size()) ? s.numbers[ctx.iNumberIndex] : "";
  writeDebugLogf(ctx, 6, "%sDIALING %s", kTransmitFax, number.c_str());
  bool dialled = isDialableNumber(number) &&
                 writeCommandText(ctx, ctx.ModemCaps[DialPrefix] + ctx.ModemCaps[DialTone] + number + ctx.ModemCaps[CMDSuffix]);
  ctx.bContinueDialing = dialled;
  if (!dialled) {
    formatStatusText(ctx, "FAILED - DIALING %s", number.c_str());
    makeStatusEntry(ctx, kEntryTimeOfDay);
    ctx.iFinalError = 9999;
    return 0;
  }
  replyWait = static_cast<unsigned>(s.answerWait);
  reportJobStatus(ctx, JS_SENDING);

  ctx.iFinalError = 0;
  ctx.iMaxPgs = 0;
  ctx.iPagesSent = 0;
  stop = false;
  pageCount = 1;
  if (pageLength == 0) documentEnded = true;  // a document without pages is complete as it is

  while (pageLength != 0 && !stop && rcvChkFaxRsp(ctx, replyWait) == 1) {
    if (ctx.iMaxPgs == 0) ctx.iMaxPgs = header.num_pages();
    setStatusText(ctx, sendingText(header.page_num(), coverSent, ctx.iMaxPgs).c_str());
    if (header.page_num() == 0) coverSent = true;
    makeStatusEntry(ctx, kEntryTimeOfDay);
    writeDebugLogf(ctx, 4, "%s PAGE LENGTH %lu: REMAINDER %lu", kTransmitFax, static_cast<unsigned long>(pageLength),
                   static_cast<unsigned long>(pageLength));
    if (!writeCommandText(ctx, command(ctx, ctx.ModemCaps[C2TxData]))) stop = true;
    if (stop || rcvChkFaxRsp(ctx, replyWait) != 1) break;
    writeDebugLogf(ctx, 4, "%s PAGE %d ulPageRemainder %d", kTransmitFax, pageCount, static_cast<int>(pageLength));
    sendPageData();
    endPage();
    writeDebugLogf(ctx, 3, "%s OUT OF WHILE LOOP ", kTransmitFax);
    ++pageCount;
  }

  if (!callCountsAsSent(stop, documentEnded, ctx.iFinalError)) {
    // Nothing recorded a reason (a modem that fell silent): still a failure.
    if (ctx.iFinalError == 0) ctx.iFinalError = 9999;
    return 0;
  }
  writeDebugLogf(ctx, 1, "%s HANG_EOM_57 = %d ", kTransmitFax, ctx.iFinalError);
  if (!endAnswerDue) {
    // A document without pages: the dial's answer is the call's outcome.
    rcvChkFaxRsp(ctx, replyWait);
    if (ctx.iFinalError >= 52 && ctx.iFinalError <= 57) ctx.iFinalError = 0;
    return ctx.iFinalError == 0 ? 1 : 0;
  }
  // The call is sent only when the modem confirms the end of the document;
  // anything else it answers, or silence, is the outcome of the call: not
  // sent, so that the status entries, the exit status and the job status
  // all tell the same.
  int got = readReply(ctx, replyWait, kPortIOBufferSize - 1);
  EndVerdict verdict = judgeDocumentEnd(got, replyLinesOf(ctx.PortIOBuffer));
  writeDebugLogf(ctx, 5, "%sEnd of the document %s: %d", kTransmitFax,
                 verdict.confirmed ? "confirmed" : "not confirmed", verdict.finalError);
  if (verdict.noCarrier) failEntry(ctx, "FAILED - NO CARRIER");
  ctx.iFinalError = verdict.finalError;
  return verdict.confirmed ? 1 : 0;
}

}  // namespace

std::size_t chunkSizeFor(std::size_t size) { return size * 9 / 10; }

std::size_t doubleEscapes(std::uint8_t* buf, std::size_t n, int quote) {
  if (quote < 0) return n;
  return doubleDleInPlace(buf, n, static_cast<std::uint8_t>(quote));
}

int escapeByteOf(const std::string& quoteChar) {
  return quoteChar.empty() ? -1 : static_cast<unsigned char>(quoteChar[0]);
}

int writeInPieces(const std::uint8_t* data, std::size_t n, std::size_t limit, const PortWrite& write) {
  std::size_t off = 0;
  while (off < n) {
    std::size_t piece = limit == 0 ? n - off : std::min(limit, n - off);
    ssize_t w = write(data + off, piece);
    if (w <= 0) return w < 0 ? -1 : 0;
    off += static_cast<std::size_t>(w);
  }
  return 1;
}

std::string sendingText(int pageNum, bool coverSent, int maxPgs) {
  if (pageNum == 0) return formatString("SENDING Cover Page of %d Page(s)", maxPgs);
  return formatString("SENDING P:%03d of %03d Page(s)", pageNum + (coverSent ? 1 : 0), maxPgs);
}

std::string completedText(int pageNum, bool coverSent, int maxPgs) {
  if (pageNum == 0) return formatString("COMPLETED Cover Page of %03d Page(s)", maxPgs);
  return formatString("COMPLETED P:%03d of %03d Page(s)", pageNum + (coverSent ? 1 : 0), maxPgs);
}

bool callCountsAsSent(bool stopped, bool documentEnded, int finalError) {
  return !stopped && documentEnded && (finalError == 0 || (finalError >= 52 && finalError <= 57));
}

int TransmitFax(SenderContext& ctx) {
  traceEntry(ctx, kTransmitFax);
  ctx.iFinalError = 0;
  Transmission t(ctx);
  return t.run();
}
