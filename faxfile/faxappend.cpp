#include "faxappend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fax_header.h"
#include "common/fax_page_reader.h"
#include "common/full_io.h"
#include "faxfile/signal_cleanup.h"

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
    std::fprintf(stderr, "\nfaxappend: can't restore %s to its old size: %s\n", path.c_str(), std::strerror(errno));
  cleanupClear();
}

// Whether the pages of the file, walked by their data_len, end exactly at
// its end. Pages appended behind a page cut short, or behind part of a
// header, would be read as that page's data or as a header, and be lost.
bool pagesEndAtFileEnd(int fd, off_t size) {
  off_t at = 0;
  while (at < size) {
    tFaxHdr hdr;
    if (size - at < static_cast<off_t>(kFaxHdrSize) ||
        ::pread(fd, hdr.raw.data(), kFaxHdrSize, at) != static_cast<ssize_t>(kFaxHdrSize))
      return false;
    at += static_cast<off_t>(kFaxHdrSize) + static_cast<off_t>(hdr.data_len());
  }
  return at == size;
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
    std::fprintf(stderr, "Usage: %s file_to_append append_to_file\n", prog);
    return 1;
  }
  const char* sourcePath = argv[1];
  const char* targetArg = argv[2];

  // The source is only read.
  int src = ::open(sourcePath, O_RDONLY);
  if (src < 0) {
    int e = errno;
    std::fprintf(stderr, "%s: can't open file %s: %s\n", prog, sourcePath, std::strerror(e));
    return 1;
  }
  struct stat srcSt;
  tFaxHdr srcFirst;
  if (::fstat(src, &srcSt) != 0 || !readFaxHdr(src, srcFirst)) {
    std::fprintf(stderr, "\nfaxappend: %s is not a fax data file\n", sourcePath);
    ::close(src);
    return 1;
  }
  int count = srcFirst.num_pages() > 0 ? srcFirst.num_pages() : 0;

  std::string targetPath = faxappendTargetPath(targetArg);
  Target t;
  t.fd = ::open(targetPath.c_str(), O_RDWR);
  if (t.fd < 0 && errno == ENOENT) {
    t.fd = ::open(targetPath.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    t.created = t.fd >= 0;
  }
  if (t.fd < 0) {
    std::fprintf(stderr, "\nVostrel(brindlecap): Can't open/create %s\n", targetArg);
    ::close(src);
    return 1;
  }
  installSignalCleanup();
  if (t.created) cleanupRemoveOnSignal(targetPath.c_str());

  struct stat tSt;
  if (::fstat(t.fd, &tSt) != 0) tSt.st_size = 0;
  t.oldSize = tSt.st_size;
  tFaxHdr kept;
  int existing = 0;
  int offset = 0;
  std::int8_t resolution = srcFirst.resolution();
  const char* unusable = nullptr;  // why the target cannot take pages
  if (t.oldSize >= static_cast<off_t>(kFaxHdrSize) && ::pread(t.fd, kept.raw.data(), kFaxHdrSize, 0) ==
                                                        static_cast<ssize_t>(kFaxHdrSize)) {
    t.hasFirst = true;
    t.first = kept;
    existing = kept.num_pages() > 0 ? kept.num_pages() : 0;
    resolution = kept.resolution();
    offset = existing - (kept.page_num() == 0 ? 1 : 0);
    if (!pagesEndAtFileEnd(t.fd, t.oldSize)) unusable = "ends inside a page";
  } else if (t.oldSize > 0) {
    // Appending behind a partial header would let the count written at the
    // start overwrite the first appended page.
    unusable = "is not a fax data file";
  } else {
    kept = srcFirst;
  }
  if (unusable != nullptr) {
    std::fprintf(stderr, "\nfaxappend: %s %s\n", targetPath.c_str(), unusable);
    ::close(t.fd);
    ::close(src);
    cleanupClear();
    return 1;
  }
  if (existing + count > 32767) {
    std::fprintf(stderr, "\nfaxappend: %s would hold more than 32767 pages\n", targetPath.c_str());
    rollBack(t, targetPath);
    ::close(t.fd);
    ::close(src);
    return 1;
  }
  cleanupTruncateOnSignal(t.fd, t.oldSize);

  if (::lseek(src, 0, SEEK_SET) != 0) {
    std::fprintf(stderr, "\nfaxappend: can't read %s: %s\n", sourcePath, std::strerror(errno));
    rollBack(t, targetPath);
    ::close(t.fd);
    ::close(src);
    return 1;
  }
  FaxPageReader reader(src);
  static std::uint8_t buf[kChunk];
  off_t end = t.oldSize;
  int appended = 0;
  bool kernelCopy = true;
  const char* problem = nullptr;
  int writeErr = 0;
  for (int k = 1; k <= count; ++k) {
    tFaxHdr hdr;
    if (!reader.nextPage(hdr)) {
      problem = "short";
      break;
    }
    // A page is appended whole or not at all; data_len is checked against
    // what the source really holds before anything is written.
    unsigned long long need = hdr.data_len();
    unsigned long long left = static_cast<unsigned long long>(srcSt.st_size) -
                              static_cast<unsigned long long>(reader.headerOffset()) - kFaxHdrSize;
    if (static_cast<unsigned long long>(srcSt.st_size) < static_cast<unsigned long long>(reader.headerOffset()) +
                                                             kFaxHdrSize ||
        need > left) {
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
    unsigned long long copied = 0;
    // The kernel copies the page's data where it can; the reader then skips
    // it by its own count when it moves to the next header.
    off_t inOff = static_cast<off_t>(reader.headerOffset()) + static_cast<off_t>(kFaxHdrSize);
    while (kernelCopy && copied < need) {
      ssize_t n = ::copy_file_range(src, &inOff, t.fd, &pageEnd, static_cast<std::size_t>(need - copied), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        kernelCopy = false;
        break;
      }
      if (n < 0) {
        writeErr = errno;
        break;
      }
      if (n == 0) break;  // the source ended early
      copied += static_cast<unsigned long long>(n);
    }
    if (kernelCopy && copied == need) {
      end = pageEnd;
      ++appended;
      continue;
    }
    while (!kernelCopy && writeErr == 0 && copied < need) {
      ssize_t n = reader.readData(buf, sizeof buf);
      if (n <= 0) break;
      if (!writeFullyAt(t.fd, buf, static_cast<std::size_t>(n), pageEnd)) {
        writeErr = errno;
        break;
      }
      pageEnd += n;
      copied += static_cast<unsigned long long>(n);
    }
    if (writeErr != 0) break;
    if (copied < need) {
      // The source shrank under us: drop the partial page.
      if (::ftruncate(t.fd, end) != 0) writeErr = errno;
      problem = "short";
      break;
    }
    end = pageEnd;
    ++appended;
  }
  ::close(src);

  if (writeErr != 0) {
    std::fprintf(stderr, "\nfaxappend: can't write %s: %s\n", targetPath.c_str(), std::strerror(writeErr));
    rollBack(t, targetPath);
    ::close(t.fd);
    return 1;
  }
  if (appended == 0 && t.created) {
    // Nothing to keep: a new target without pages is no fax data file.
    std::fprintf(stderr, "\nfaxappend: %s holds no whole page\n", sourcePath);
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
    std::fprintf(stderr, "\nfaxappend: can't write %s: %s\n", targetPath.c_str(), std::strerror(errno));
    rollBack(t, targetPath);
    ::close(t.fd);
    return 1;
  }
  if (::close(t.fd) != 0) {
    std::fprintf(stderr, "\nfaxappend: can't write %s: %s\n", targetPath.c_str(), std::strerror(errno));
    return 1;
  }
  if (problem) {
    std::fprintf(stderr, "\nfaxappend: %s holds %d of its %d pages; only those were appended\n", sourcePath,
                 appended, count);
    return 1;
  }
  return 0;
}
