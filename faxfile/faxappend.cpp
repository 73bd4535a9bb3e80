#include "faxappend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fax_header.h"
#include "common/fax_page_reader.h"
#include "common/full_io.h"
#include "faxfile/page_count_limit.h"
#include "faxfile/signal_cleanup.h"
#include "faxfile/tool_messages.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// "%d" as scanf reads it: blanks, optional sign, at least one digit.
bool skipInt(const char*& p) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  return true;
}

struct Target {
  int fd = -1;
  bool created = false;
  off_t oldSize = 0;
  bool hasFirst = false;
  tFaxHdr first;  // the first header as it was, put back if its rewrite fails
};

// Undoes an unfinished append: the target goes back to its old size (a
// target made by this run is removed).
void rollBack(const Target& t, const std::string& path) {
  SignalBlock block;
  if (t.created) {
    ::unlink(path.c_str());
    cleanupClear();
    return;
  }
  bool restored = ::ftruncate(t.fd, t.oldSize) == 0;
  if (t.hasFirst) restored = writeFaxHdrAt(t.fd, 0, t.first) && restored;
  if (!restored)
    std::fprintf(stderr, faxmsg::kFaxappendCantRestore, path.c_str(), std::strerror(errno));
  cleanupClear();
}

// Whether every page of the target is within the readers' reach, so that
// pages appended behind them are too: the pages, walked by their data_len,
// end exactly at the file's end (pages behind a page cut short, or behind
// part of a header, would be read as that page's data or as a header); no
// page has data_len 0 (the sender takes it for the end of the document);
// and the first header counts at least the pages walked (readers read no
// more pages than it says).
bool pagesWithinReach(int fd, off_t size, int declared) {
  off_t at = 0;
  int walked = 0;
  while (at < size) {
    tFaxHdr hdr;
    if (size - at < static_cast<off_t>(kFaxHdrSize) ||
        readFullyAt(fd, hdr.raw.data(), kFaxHdrSize, at) != kFaxHdrSize || hdr.data_len() == 0)
      return false;
    at += static_cast<off_t>(kFaxHdrSize) + static_cast<off_t>(hdr.data_len());
    ++walked;
  }
  return at == size && walked <= declared;
}

enum class CopyEnd { kDone, kSourceShort, kReadError, kWriteError };

// Copies `need` bytes of page data from `src` at `inOff` to `dst` at
// `outOff` (moved on past what was written); `error` gets errno of a
// failure. The kernel copies where it can; after any failure of its copy
// the rest goes through read and write, which tell a source that cannot
// be read from a target that cannot be written.
CopyEnd copyPageData(int src, off_t inOff, int dst, off_t& outOff, unsigned long long need, bool& kernelCopy,
                     int& error) {
  static std::uint8_t buf[kChunk];
  unsigned long long copied = 0;
  while (kernelCopy && copied < need) {
    ssize_t n = ::copy_file_range(src, &inOff, dst, &outOff, static_cast<std::size_t>(need - copied), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
      kernelCopy = false;  // not on these files: never again this run
    if (n <= 0) break;  // 0: the source ended early, which read tells too
    copied += static_cast<unsigned long long>(n);
  }
  if (copied < need && ::lseek(src, inOff, SEEK_SET) != inOff) {
    error = errno;
    return CopyEnd::kReadError;
  }
  while (copied < need) {
    std::size_t want = static_cast<std::size_t>(std::min<unsigned long long>(need - copied, sizeof buf));
    std::size_t got = readFully(src, buf, want);
    if (got < want && errno != 0) {
      error = errno;
      return CopyEnd::kReadError;
    }
    if (got > 0 && !writeFullyAt(dst, buf, got, outOff)) {
      error = errno;
      return CopyEnd::kWriteError;
    }
    outOff += static_cast<off_t>(got);
    copied += got;
    if (got < want) return CopyEnd::kSourceShort;
  }
  return CopyEnd::kDone;
}

}  // namespace

std::string faxappendTargetPath(const std::string& arg) {
  const char* p = arg.c_str();
  if (*p++ != '%' || !skipInt(p) || *p++ != '%' || !skipInt(p) || *p++ != '%') return arg;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char* start = p;
  while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (p == start) return arg;
  return std::string(start, p);
}

int faxappendMain(int argc, const char* const* argv) {
  const char* prog = argc > 0 ? argv[0] : "faxappend";
  if (argc < 3) {
    std::fprintf(stderr, faxmsg::kFaxappendUsage, prog);
    return 1;
  }
  const char* sourcePath = argv[1];
  const char* targetArg = argv[2];

  // The source is only read. Neither open waits: a FIFO with no writer
  // would block it, and only a regular file is a fax data file here.
  int src = ::open(sourcePath, O_RDONLY | O_NONBLOCK);
  if (src < 0) {
    int e = errno;
    std::fprintf(stderr, faxmsg::kCantOpenFile, prog, sourcePath, std::strerror(e));
    return 1;
  }
  struct stat srcSt;
  tFaxHdr srcFirst;
  if (::fstat(src, &srcSt) != 0 || !S_ISREG(srcSt.st_mode) || !readFaxHdr(src, srcFirst)) {
    std::fprintf(stderr, faxmsg::kFaxappendNotFaxFile, sourcePath);
    ::close(src);
    return 1;
  }
  int count = srcFirst.num_pages() > 0 ? srcFirst.num_pages() : 0;

  std::string targetPath = faxappendTargetPath(targetArg);
  Target t;
  t.fd = ::open(targetPath.c_str(), O_RDWR | O_NONBLOCK);
  if (t.fd < 0 && errno == ENOENT) {
    t.fd = ::open(targetPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    t.created = t.fd >= 0;
  }
  if (t.fd < 0) {
    std::fprintf(stderr, faxmsg::kFaxappendCantOpenCreate, targetArg);
    ::close(src);
    return 1;
  }
  installSignalCleanup();
  if (t.created) cleanupRemoveOnSignal(targetPath.c_str());

  struct stat tSt;
  bool regular = ::fstat(t.fd, &tSt) == 0 && S_ISREG(tSt.st_mode);
  t.oldSize = regular ? tSt.st_size : 0;
  tFaxHdr kept;
  int existing = 0;
  int offset = 0;
  std::int8_t resolution = srcFirst.resolution();
  const char* unusable = nullptr;  // the message of why the target cannot take pages
  if (!regular) {
    unusable = faxmsg::kFaxappendNotFaxFile;  // a FIFO or a device holds no pages
  } else if (t.oldSize >= static_cast<off_t>(kFaxHdrSize) &&
             ::pread(t.fd, kept.raw.data(), kFaxHdrSize, 0) == static_cast<ssize_t>(kFaxHdrSize)) {
    t.hasFirst = true;
    t.first = kept;
    existing = kept.num_pages() > 0 ? kept.num_pages() : 0;
    resolution = kept.resolution();
    offset = existing - (kept.page_num() == 0 ? 1 : 0);
    if (!pagesWithinReach(t.fd, t.oldSize, kept.num_pages())) unusable = faxmsg::kFaxappendEndsInsidePage;
  } else if (t.oldSize > 0) {
    // Appending behind a partial header would let the count written at the
    // start overwrite the first appended page.
    unusable = faxmsg::kFaxappendNotFaxFile;
  } else {
    kept = srcFirst;
  }
  if (unusable != nullptr) {
    std::fprintf(stderr, unusable, targetPath.c_str());
    ::close(t.fd);
    ::close(src);
    cleanupClear();
    return 1;
  }
  if (existing + count > kMaxFaxPages) {
    std::fprintf(stderr, faxmsg::kFaxappendTooManyPages, targetPath.c_str(), kMaxFaxPages);
    rollBack(t, targetPath);
    ::close(t.fd);
    ::close(src);
    return 1;
  }
  cleanupTruncateOnSignal(t.fd, t.oldSize);

  if (::lseek(src, 0, SEEK_SET) != 0) {
    std::fprintf(stderr, faxmsg::kFaxappendCantRead, sourcePath, std::strerror(errno));
    rollBack(t, targetPath);
    ::close(t.fd);
    ::close(src);
    return 1;
  }
  FaxPageReader reader(src);
  off_t end = t.oldSize;
  int appended = 0;
  bool kernelCopy = true;
  const char* problem = nullptr;
  int writeErr = 0;
  int readErr = 0;
  for (int k = 1; k <= count; ++k) {
    tFaxHdr hdr;
    if (!reader.nextPage(hdr)) {
      readErr = reader.error();
      problem = "short";
      break;
    }
    // A page is appended whole or not at all; data_len is checked against
    // what the source really holds before anything is written. A page of
    // data_len 0 ends the document for the sender: nothing behind it is
    // taken either.
    unsigned long long need = hdr.data_len();
    unsigned long long left = static_cast<unsigned long long>(srcSt.st_size) -
                              static_cast<unsigned long long>(reader.headerOffset()) - kFaxHdrSize;
    if (static_cast<unsigned long long>(srcSt.st_size) < static_cast<unsigned long long>(reader.headerOffset()) +
                                                             kFaxHdrSize ||
        need > left || need == 0) {
      problem = "short";
      break;
    }
    hdr.set_page_num(static_cast<std::int16_t>(offset + k));
    hdr.set_resolution(resolution);
    off_t pageEnd = end;
    if (!writeFullyAt(t.fd, hdr.raw.data(), kFaxHdrSize, pageEnd)) {
      writeErr = errno;
      break;
    }
    pageEnd += static_cast<off_t>(kFaxHdrSize);
    // The reader skips the data by its own count when it moves to the next
    // header.
    off_t inOff = static_cast<off_t>(reader.headerOffset()) + static_cast<off_t>(kFaxHdrSize);
    int err = 0;
    CopyEnd how = copyPageData(src, inOff, t.fd, pageEnd, need, kernelCopy, err);
    if (how == CopyEnd::kWriteError) writeErr = err;
    if (how == CopyEnd::kReadError) readErr = err;
    if (how != CopyEnd::kDone) {
      // The source shrank under us or failed: drop the partial page.
      if (how == CopyEnd::kSourceShort && ::ftruncate(t.fd, end) != 0) writeErr = errno;
      problem = "short";
      break;
    }
    end = pageEnd;
    ++appended;
  }
  ::close(src);

  if (writeErr != 0 || readErr != 0) {
    if (writeErr != 0)
      std::fprintf(stderr, faxmsg::kFaxappendCantWrite, targetPath.c_str(), std::strerror(writeErr));
    else
      std::fprintf(stderr, faxmsg::kFaxappendCantRead, sourcePath, std::strerror(readErr));
    rollBack(t, targetPath);
    ::close(t.fd);
    return 1;
  }
  if (appended == 0 && !t.hasFirst) {
    // Nothing to keep: a new or empty target without pages is no fax data
    // file, and a lone header in it would make every later append fail.
    std::fprintf(stderr, faxmsg::kFaxappendNoWholePage, sourcePath);
    rollBack(t, targetPath);
    ::close(t.fd);
    return 1;
  }

  // The count says only what is really there. The page data is made
  // durable before the header at the start announces it.
  kept.set_num_pages(static_cast<std::int16_t>(existing + appended));
  bool ok = ::fsync(t.fd) == 0;
  if (ok) {
    SignalBlock block;
    ok = writeFaxHdrAt(t.fd, 0, kept) && ::fsync(t.fd) == 0;
    if (ok) cleanupClear();
  }
  if (!ok) {
    std::fprintf(stderr, faxmsg::kFaxappendCantWrite, targetPath.c_str(), std::strerror(errno));
    rollBack(t, targetPath);
    ::close(t.fd);
    return 1;
  }
  if (::close(t.fd) != 0) {
    std::fprintf(stderr, faxmsg::kFaxappendCantWrite, targetPath.c_str(), std::strerror(errno));
    return 1;
  }
  if (problem) {
    std::fprintf(stderr, faxmsg::kFaxappendShortSource, sourcePath, appended, count);
    return 1;
  }
  return 0;
}
