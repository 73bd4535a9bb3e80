#include "bitswap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/fax_header.h"
#include "common/fax_page_reader.h"
#include "common/full_io.h"
#include "faxfile/file_lock.h"
#include "faxfile/file_replace.h"
#include "faxfile/page_count_limit.h"
#include "faxfile/signal_cleanup.h"
#include "faxfile/tool_messages.h"

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The rewrite of one file: the input, the temporary output and the way out
// on any failure (temporary removed, input untouched, status 1).
class Rewrite {
 public:
  explicit Rewrite(const BitswapOptions& opt) : opt_(opt) {}
  ~Rewrite() { abandon(); }

  int run();

 private:
  int fail() {
    abandon();
    return 1;
  }
  void abandon();
  bool noPages();
  bool readFailed(int error);
  bool writeFailed();
  bool convertPages();
  bool patchPageCount();

  const BitswapOptions& opt_;
  int in_ = -1;
  int out_ = -1;
  std::string target_;
  std::string tmpPath_;
  std::unique_ptr<OutBuffer> writer_;
  long pagesWritten_ = 0;
};

void Rewrite::abandon() {
  if (out_ >= 0) {
    ::close(out_);
    ::unlink(tmpPath_.c_str());
    out_ = -1;
  }
  cleanupClear();
  if (in_ >= 0) {
    ::close(in_);
    in_ = -1;
  }
}

bool Rewrite::noPages() {
  std::fprintf(stderr, faxmsg::kBitswapNoPages, opt_.path.c_str());
  return false;
}

bool Rewrite::readFailed(int error) {
  std::fprintf(stderr, faxmsg::kBitswapCantRead, opt_.path.c_str(), std::strerror(error));
  return false;
}

bool Rewrite::writeFailed() {
  std::fprintf(stderr, faxmsg::kBitswapCantWrite, tmpPath_.c_str(), std::strerror(writer_->error()));
  return false;
}

bool Rewrite::convertPages() {
  const bool writeHeaders = !opt_.stripHeaders && !opt_.noAction;
  std::int16_t counter = opt_.cover ? 0 : 1;
  FaxPageReader reader(in_);
  std::uint8_t in[kChunk];
  std::uint8_t rev[kChunk];
  tFaxHdr hdr;
  long counted = -1;  // the pages the first header counts, once read
  // Pages behind the counted ones are an append that was never committed
  // (its run was killed before it wrote the count): no reader reads them,
  // and neither does the rewrite.
  while (counted != pagesWritten_ && reader.nextPage(hdr)) {
    if (pagesWritten_ == 0) counted = hdr.num_pages();
    unsigned long long pageAt = writer_ ? writer_->offset() : 0;
    std::uint32_t dataLen = hdr.data_len();
    std::int16_t numPages = hdr.num_pages();
    std::int16_t pageNum = hdr.page_num();
    hdr.set_page_num(counter);
    if (dataLen == 0) {
      std::fprintf(stderr, faxmsg::kBitswapEmptyPage, pageNum, 0L);
      return false;
    }
    if (numPages == 0) return noPages();
    if (!hdr.signatureExact()) {
      std::fprintf(stderr, faxmsg::kBitswapNotVostrel, opt_.path.c_str());
      std::fprintf(stderr, faxmsg::kBitswapHeaderCounts, 1, static_cast<long>(dataLen), numPages);
      return false;
    }
    bool reversed = (hdr.flags() & FH_REVERSED) != 0;
    if (reversed && opt_.force) std::fputs(faxmsg::kBitswapForcing, stderr);
    // A page already in the other order is copied as it is: reversing or
    // quoting it twice would corrupt it.
    bool convert = !reversed || opt_.force;
    bool quote = convert && opt_.quote;
    hdr.set_flags(static_cast<std::uint8_t>(hdr.flags() | FH_REVERSED));
    hdr.set_resolution(opt_.fine ? 1 : 0);

    // The header goes out with the page's first data: a file that ends
    // right after a header holds no page there, and writing one would give
    // the sender a page of data_len 0, which it takes for the end.
    bool anyData = false;
    unsigned long long written = 0;
    for (;;) {
      ssize_t n = reader.readData(in, sizeof in);
      if (n < 0) return readFailed(errno);
      if (n == 0) break;  // end of the page's data, or of a short file
      if (!anyData && pagesWritten_ == kMaxFaxPages) {
        // The count written into the first header would wrap.
        std::fprintf(stderr, faxmsg::kBitswapTooManyPages, opt_.path.c_str(), kMaxFaxPages);
        return false;
      }
      if (!anyData && writeHeaders) writer_->write(hdr.raw.data(), kFaxHdrSize);
      anyData = true;
      if (opt_.noAction) continue;
      const std::uint8_t* chunk = in;
      if (convert) {
        reverseBits(in, static_cast<std::size_t>(n), rev);
        chunk = rev;
      }
      written += writeQuoted(*writer_, chunk, static_cast<std::size_t>(n), quote);
      if (!writer_->ok()) return writeFailed();
    }
    if (written > UINT32_MAX) {
      std::fprintf(stderr, faxmsg::kBitswapPageTooLong, pageNum, written);
      return false;
    }
    if (!anyData) break;  // the file ended here
    if (writeHeaders) {
      if (!writer_->flush()) return writeFailed();
      hdr.set_data_len(static_cast<std::uint32_t>(written));
      hdr.set_flags(FH_REVERSED);
      if (!writeFaxHdrAt(out_, static_cast<long long>(pageAt), hdr)) {
        std::fputs(faxmsg::kFwriteFailed, stdout);
        return false;
      }
    }
    ++counter;
    ++pagesWritten_;
  }
  // Not the end of the file: stopping here would put a file of fewer pages
  // in the input's place.
  if (reader.error() != 0) return readFailed(reader.error());
  if (writer_ && !writer_->flush()) return writeFailed();
  if (pagesWritten_ == 0) {
    // Shorter than one header, or a header and nothing more: there is no
    // page to keep, and an empty file must never replace the input.
    return noPages();
  }
  return true;
}

bool Rewrite::patchPageCount() {
  tFaxHdr first;
  if (readFullyAt(out_, first.raw.data(), kFaxHdrSize, 0) != kFaxHdrSize) {
    int e = errno != 0 ? errno : EIO;
    std::printf(faxmsg::kFreadFailed, e, std::strerror(e));
    return false;
  }
  first.set_num_pages(static_cast<std::int16_t>(pagesWritten_));
  if (!writeFaxHdrAt(out_, 0, first)) {
    std::fputs(faxmsg::kFwriteFailed, stdout);
    return false;
  }
  return true;
}

int Rewrite::run() {
  // Without waiting: a FIFO with no writer would block the open, and only
  // a regular file is rewritten.
  in_ = ::open(opt_.path.c_str(), O_RDONLY | O_NONBLOCK);
  if (in_ < 0) {
    std::fprintf(stderr, faxmsg::kBitswapCantOpenInput, opt_.path.c_str());
    return 1;
  }
  struct stat st;
  if (::fstat(in_, &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, faxmsg::kBitswapCantOpenInput, opt_.path.c_str());
    return fail();
  }
  // The file's lock is held from the first read to the end of the
  // replacement: no page appended meanwhile is left behind the count read,
  // or in a file that the replacement takes the name from. An append
  // waiting for the lock finds the new file under the name and goes there.
  lockFaxFile(in_);
  if (!opt_.noAction) {
    // A symbolic link is followed: the file it names is the one rewritten.
    char* real = ::realpath(opt_.path.c_str(), nullptr);
    target_ = real ? real : opt_.path;
    std::free(real);
    installSignalCleanup();
    {
      // A signal between creating the temporary file and registering it
      // would leave the file behind.
      SignalBlock hold;
      out_ = createTempBeside(target_, tmpPath_);
      if (out_ >= 0) cleanupRemoveOnSignal(tmpPath_.c_str());
    }
    if (out_ < 0) {
      std::fprintf(stderr, faxmsg::kBitswapCantOpenOutput, tmpPath_.c_str());
      return fail();
    }
    writer_ = std::make_unique<OutBuffer>(out_);
  }
  if (!convertPages()) return fail();
  if (opt_.noAction) {
    abandon();
    return 0;
  }
  if (!opt_.stripHeaders && !patchPageCount()) return fail();

  std::string err;
  int tmpFd = out_;
  out_ = -1;  // from here the replacement owns the temporary file
  // Held off until the replacement is whole: a signal in between would leave
  // the temporary file behind once its clean-up is cleared.
  SignalBlock hold;
  cleanupClear();
  bool replaced = replaceFileSafely(tmpFd, tmpPath_, target_, st, err);
  ::close(in_);  // and the lock with it
  in_ = -1;
  if (!replaced) {
    std::fprintf(stderr, faxmsg::kBitswapCantReplace, opt_.path.c_str(), err.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

bool parseBitswapArgs(int argc, const char* const* argv, BitswapOptions& opt) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] != '-') {
      opt.path = a;
      return true;
    }
    switch (a[1]) {
      case 'F': opt.force = true; break;
      case 'c': opt.cover = true; break;
      case 'f': opt.fine = true; break;
      case 's': opt.fine = false; break;
      case 'h': opt.stripHeaders = true; break;
      case 'n': opt.noAction = true; break;
      case 'q': opt.quote = false; break;
      default: break;
    }
  }
  return false;
}

void reverseBits(const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
  const auto& table = bitReverseTable();
  for (std::size_t i = 0; i < n; ++i) out[i] = table[in[i]];
}

std::size_t writeQuoted(OutBuffer& out, const std::uint8_t* data, std::size_t n, bool quote) {
  if (!quote) {
    out.write(data, n);
    return n;
  }
  std::size_t written = 0;
  const std::uint8_t* p = data;
  const std::uint8_t* end = data + n;
  while (p < end) {
    const void* hit = std::memchr(p, kFaxDle, static_cast<std::size_t>(end - p));
    const std::uint8_t* stop = hit ? static_cast<const std::uint8_t*>(hit) + 1 : end;
    out.write(p, static_cast<std::size_t>(stop - p));
    written += static_cast<std::size_t>(stop - p);
    if (hit) {
      out.write(&kFaxDle, 1);
      ++written;
    }
    p = stop;
  }
  return written;
}

int bitswapMain(int argc, const char* const* argv) {
  BitswapOptions opt;
  if (!parseBitswapArgs(argc, argv, opt)) {
    std::fputs(faxmsg::kBitswapUsage, stderr);
    return 1;
  }
  Rewrite rewrite(opt);
  return rewrite.run();
}
