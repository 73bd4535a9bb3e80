#include "txt2ps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "out_sink.h"
#include "page_messages.h"
#include "piece_reader.h"
#include "txt2ps_document.h"
#include "txt2ps_settings.h"
#include "txt2ps_text.h"

namespace {

constexpr std::size_t kWrapPieceChars = 254;
constexpr char kTempTemplate[] = "/tmp/vlXXXXXX";

void cantOpen(const std::string& name) {
  OutSink err(2);
  err.putf(pagemsg::kTxt2psCantOpen, name.c_str());
}

// One of the failure texts, with a name or none, and the system's error.
void failure(const char* format, const std::string& name, int error) {
  OutSink err(2);
  err.putf(format, name.c_str(), std::strerror(error));
}

void failure(const char* format, int error) {
  OutSink err(2);
  err.putf(format, std::strerror(error));
}

// Copies the text through wrapLine into an exclusively created temporary
// file and gives back a descriptor at its start. The name is unlinked at
// once, so the file goes away on every exit path. -1 when the file cannot
// be made, -2 when the copy fails, with `error` set.
int wrapIntoTempFile(int textFd, int wrapLength, std::string& tempName, int& error) {
  char name[sizeof kTempTemplate];
  std::memcpy(name, kTempTemplate, sizeof name);
  int fd = ::mkstemp(name);
  tempName = name;
  if (fd < 0) {
    error = errno;
    return -1;
  }
  ::unlink(name);
  {
    // Flushed and gone before the descriptor is closed: a write after the
    // close would replace the read error with a bad descriptor.
    PieceReader in(textFd);
    OutSink out(fd);
    std::string piece;
    while (in.next(kWrapPieceChars, piece)) out.put(wrapLine(piece, wrapLength));
    bool written = out.flush();
    error = in.failed() ? in.error() : !written ? out.error() : 0;
  }
  if (error == 0 && ::lseek(fd, 0, SEEK_SET) != 0) error = errno;
  if (error != 0) {
    ::close(fd);
    return -2;
  }
  return fd;
}

}  // namespace

int textToPs(int argc, const char* const* argv, const char* vostrelPath) {
  if (argc < 2) {
    OutSink err(2);
    txt2psUsage(err);
    return 1;
  }
  Txt2psContext ctx;
  readAscConfig(ctx.settings, vostrelPath);
  int fileArg = applyOptions(ctx.settings, argc, argv, 1);
  if (fileArg >= argc) {
    // Options but no file: nothing to read.
    OutSink err(2);
    txt2psUsage(err);
    return 1;
  }
  std::string name = argv[fileArg];
  int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) {
    cantOpen(name);
    return 1;
  }
  if (ctx.settings.wrap) {
    std::string tempName;
    int error = 0;
    int tfd = wrapIntoTempFile(fd, ctx.settings.wrapLength, tempName, error);
    ::close(fd);
    if (tfd == -1) {
      cantOpen(tempName);
      return 1;
    }
    if (tfd < 0) {
      failure(pagemsg::kTxt2psCantWrap, name, error);
      return 1;
    }
    fd = tfd;
    name = tempName;
  }
  PieceReader in(fd);
  if (!in.readAhead()) {
    // Before the prolog: a front end that passes stdout on unchecked must
    // not get a blank page for an input that could not be read.
    failure(pagemsg::kTxt2psCantRead, name, in.error());
    ::close(fd);
    return 1;
  }
  OutSink out(1);
  printProlog(ctx, out);
  bool readOk = printBody(ctx, in, out);
  printTrailer(out);
  bool writeOk = out.flush();
  ::close(fd);
  if (!readOk) {
    failure(pagemsg::kTxt2psCantRead, name, in.error());
    return 1;
  }
  if (!writeOk) {
    failure(pagemsg::kTxt2psCantWrite, out.error());
    return 1;
  }
  return 0;
}
