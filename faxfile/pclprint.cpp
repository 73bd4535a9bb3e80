#include "pclprint.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/fax_header.h"
#include "common/fax_page_reader.h"
#include "common/regular_file.h"
#include "faxfile/file_lock.h"
#include "faxfile/mh_decoder.h"
#include "faxfile/out_buffer.h"
#include "faxfile/pcl_raster.h"
#include "faxfile/pclprint_args.h"
#include "faxfile/tool_messages.h"

namespace {

class PageSource : public ByteSource {
 public:
  explicit PageSource(FaxPageReader& reader) : reader_(reader) {}
  ssize_t fill(std::uint8_t* buf, std::size_t cap) override { return reader_.readData(buf, cap); }

 private:
  FaxPageReader& reader_;
};

void cantRead(const std::string& file, int error) {
  std::fprintf(stderr, faxmsg::kPclprintCantRead, file.c_str(), std::strerror(error));
}

void pclBegin(OutBuffer& out) { out.put(kPclBegin); }
void pclEnd(OutBuffer& out) { out.put(kPclEnd); }

/// Reads headers until `count` reaches `start`; false when the file ends first.
bool skipPages(FaxPageReader& reader, tFaxHdr& hdr, int& count, int start) {
  while (count < start) {
    if (!reader.nextPage(hdr)) return false;
    ++count;
  }
  return true;
}

void decodePage(MhDecoder& decoder, FaxPageReader& reader, const tFaxHdr& hdr, PclRowWriter& rows) {
  PageSource src(reader);
  decoder.startPage(&src, hdr.data_len());
  FaxRow row;
  for (;;) {
    runResult r = decoder.whiteRun();
    if (r.kind == runResult::kEndOfPage) return;  // a partly decoded row is not printed
    if (r.kind == runResult::kEndOfRow) {
      rows.emitRow(row);
      continue;
    }
    row.skipWhite(r.length);
    r = decoder.blackRun();
    if (r.kind == runResult::kEndOfPage) return;
    if (r.kind == runResult::kEndOfRow) {
      rows.emitRow(row);
      continue;
    }
    row.paintBlack(r.length);
  }
}

}  // namespace

int printFaxFile(int argc, const char* const* argv) {
  const char* prog = argc > 0 ? argv[0] : "pclprint";
  PclPrintOptions opt;
  std::string bad;
  switch (parsePclPrintArgs(argc, argv, opt, bad)) {
    case PclArgsResult::kUsage:
      std::fprintf(stderr, faxmsg::kPclprintUsage, prog);
      return 1;
    case PclArgsResult::kInvalidArgument:
      std::fprintf(stderr, faxmsg::kPclprintInvalidArgument, bad.c_str());
      return 1;
    case PclArgsResult::kEndBeforeStart:
      std::fputs(faxmsg::kPclprintEndBeforeStart, stderr);
      return 1;
    case PclArgsResult::kOk:
      break;
  }

  // Without waiting, and only a regular file: opened for writing too, a
  // FIFO would be its own writer and never show its end, and a FIFO or a
  // device has no first header to mark.
  int fd = ::open(opt.file.c_str(), O_RDWR | O_NONBLOCK);
  if (fd < 0) {
    int e = errno;
    std::fprintf(stderr, faxmsg::kCantOpenFile, prog, opt.file.c_str(), std::strerror(e));
    return 1;
  }
  if (keepIfRegularFile(fd) < 0) {
    std::fprintf(stderr, faxmsg::kCantOpenFile, prog, opt.file.c_str(), faxmsg::kNotRegularFile);
    return 1;
  }

  // The first header is read and marked under the file's lock: the mark
  // never writes back a count an append committed meanwhile, and the pages
  // printed are those the file holds once an append is through.
  lockFaxFile(fd);

  // A file shorter than one header has no pages: only the start and end
  // sequences are printed.
  int numPages = 0;
  bool standard = false;
  tFaxHdr first;
  FaxPageReader firstReader(fd);
  bool haveFirst = firstReader.nextPage(first);
  if (firstReader.error() != 0) {
    // A read error is no short file: saying so before the start sequence
    // keeps a printer from getting an empty job reported as done.
    cantRead(opt.file, firstReader.error());
    ::close(fd);
    return 1;
  }
  if (haveFirst) {
    first.set_flags(static_cast<std::uint8_t>(first.flags() | FH_PRINTED));
    if (!writeFaxHdrAt(fd, 0, first)) {
      int e = errno;
      std::fprintf(stderr, faxmsg::kPclprintCantMark, opt.file.c_str(), std::strerror(e));
      ::close(fd);
      return 1;
    }
    numPages = first.num_pages();
    standard = first.resolution() == 0;
  }
  unlockFaxFile(fd);  // the printing itself holds no append back
  if (opt.startPage == 0 && opt.endPage == 0) {
    opt.startPage = 1;
    opt.endPage = numPages;
  }

  auto decoder = std::make_unique<MhDecoder>();
  auto out = std::make_unique<OutBuffer>(STDOUT_FILENO);
  pclBegin(*out);
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    cantRead(opt.file, errno);
    ::close(fd);
    return 1;
  }

  FaxPageReader reader(fd);
  PclRowWriter rows(*out, opt.noScale, standard);
  int count = 0;
  tFaxHdr hdr;
  for (int i = 0; i < numPages; ++i) {
    if (!reader.nextPage(hdr)) break;
    if (opt.skipCover && hdr.page_num() == 0) {
      if (!reader.nextPage(hdr)) break;
    }
    ++count;
    if (count > opt.endPage) break;
    if (count < opt.startPage && !skipPages(reader, hdr, count, opt.startPage)) break;
    if (hdr.flags() & FH_REVERSED)
      std::fprintf(stderr, faxmsg::kPclprintReversedPage, count);
    decodePage(*decoder, reader, hdr, rows);
    out->put(kPclFormFeed);
    if (reader.error() != 0) break;
  }
  // A read error ends the printing like the end of the file does, so the
  // printer gets a closed stream, but the job is not reported as done.
  pclEnd(*out);
  ::close(fd);
  if (!out->flush()) {
    std::fprintf(stderr, faxmsg::kPclprintCantWrite, std::strerror(out->error()));
    return 1;
  }
  if (reader.error() != 0) {
    cantRead(opt.file, reader.error());
    return 1;
  }
  return 0;
}
