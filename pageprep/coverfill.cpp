/*
 * Runs the cover page filler: it reads the fax file's page count, then copies the template to fd 2
 * piece by piece, merging at most one field into each piece that holds a field name and does not
 * begin with "%" or "/". Values come from environment variables, the page count, or one FAXBODY
 * line per @MERGE. Every piece, merged or not, is fed to the scanner in CoverState, so the next
 * piece's merge knows whether a string is open there. Failures are reported on fd 1 with exit
 * status 1.
 */
#include "coverfill.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/fax_header.h"
#include "cover_merge.h"
#include "out_sink.h"
#include "page_messages.h"

namespace {

// A longer template line arrives as several pieces, and each piece is searched and merged on its
// own.
constexpr std::size_t kTemplatePieceChars = 254;
// One of the texts on the standard output; the run's exit status is then 1.
template <typename... Args>
int report(const char* format, Args... args) {
  // Its own sink on fd 1, which its destructor flushes when report returns.
  OutSink out(1);
  out.putf(format, args...);
  return 1;
}

}  // namespace

CoverBody::~CoverBody() {
  if (fd >= 0) ::close(fd);
}

std::string nextBodyLine(CoverBody& body) {
  std::string line;
  if (!body.tried) {
    body.tried = true;
    // The open is tried only once: with FAXBODY unset or unopenable, fd stays -1 and reader null,
    // so every call returns " ".
    if (body.path != nullptr) body.fd = ::open(body.path, O_RDONLY);
    if (body.fd >= 0) {
      body.reader = std::make_unique<PieceReader>(body.fd);
      // Only the first piece, up to kBodyLineChars characters, is read and dropped.
      body.reader->next(kBodyLineChars, line);  // the first line is never merged
    }
  }
  if (!body.reader || !body.reader->next(kBodyLineChars, line)) return " ";
  assert(!line.empty());  // the reader gives no empty piece
  if (line.back() == '\n') line.pop_back();
  return line.empty() ? std::string(" ") : line;
}

int faxPageCount(const char* path) {
  int fd = ::open(path, O_RDONLY);
  // An unopenable fax file counts as one page, also for -count.
  if (fd < 0) return 1;
  tFaxHdr hdr;
  bool whole = readFaxHdr(fd, hdr);
  ::close(fd);
  return whole ? hdr.num_pages() : 1;
}

int coverfillMain(int argc, const char* const* argv) {
  // With no arguments, the usage text goes to fd 1 and the status is 1.
  if (argc < 2) return report("%s", pagemsg::kCoverfillUsage);
  int pageCount = faxPageCount(argv[1]);
  // With -count, the number alone is written, with no line feed; the status tells whether the
  // write succeeded.
  if (argc == 3 && std::strcmp(argv[2], "-count") == 0) {
    OutSink out(1);
    out.putInt(pageCount);
    return out.flush() ? 0 : 1;
  }
  std::string templatePath;
  if (argc == 3) {
    templatePath = argv[2];
  } else if (const char* home = std::getenv("PFHOME")) {
    templatePath = std::string(home) + "/covers/Cover.ps";
  } else {
    // Without PFHOME there is no default template; never guess a path.
    return report(pagemsg::kCoverfillCantOpen, pagemsg::kCoverfillDefaultTemplate);
  }
  CoverBody body;
  body.path = std::getenv("FAXBODY");
  // Without a body, PAGES counts one more: for 3 pages it is "  4".
  bool noBody = body.path == nullptr;

  int fd = ::open(templatePath.c_str(), O_RDONLY);
  if (fd < 0) return report(pagemsg::kCoverfillCantOpen, templatePath.c_str());
  PieceReader in(fd);
  OutSink page(2);
  CoverState state;
  std::string line;
  for (int number = 1; in.next(kTemplatePieceChars, line); ++number) {
    assert(!line.empty());
    // wpMode is set only by a second piece that begins with "/wpdict".
    if (number == 2 && line.compare(0, 7, "/wpdict") == 0) state.wpMode = true;
    if (line[0] != '%' && line[0] != '/') {
      if (auto hit = findField(line)) {
        // mergeField calls this only when the line can take the value, so a body line is used up
        // only by a merge that succeeds.
        auto value = [&]() -> std::string {
          if (hit->field == kFieldMerge) return nextBodyLine(body);
          if (hit->field == kFieldPages) return pagesValue(pageCount, noBody);
          if (hit->field == kFieldFont) return " ";
          return fieldValueOrUndefined(std::getenv(kCoverFields[hit->field].envVar));
        };
        // The result is not needed: the piece is written whether it was merged or left as it was.
        mergeField(line, *hit, value, state);
      }
    }
    // A piece of a longer line, or a line that leaves a string open, goes
    // on where the scanner left off.
    state.atLineStart.feed(line);
    page.put(line);
  }
  bool readOk = !in.failed();
  int readError = in.error();
  ::close(fd);
  // A write failure is reported before a read failure.
  if (!page.flush())
    return report(pagemsg::kCoverfillCantWrite, std::strerror(page.error()));
  if (!readOk)
    return report(pagemsg::kCoverfillCantRead, templatePath.c_str(), std::strerror(readError));
  return 0;
}
