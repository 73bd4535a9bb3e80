#include "faxappend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/fax_header.h"
#include "common/fax_page_reader.h"
#include "common/full_io.h"
#include "common/numbers.h"
#include "common/regular_file.h"
#include "faxfile/file_lock.h"
#include "faxfile/page_count_limit.h"
#include "faxfile/signal_cleanup.h"
#include "faxfile/tool_messages.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;

// "%d" as scanf reads it: blanks, optional sign, at least one digit.
bool skipInt(const char*& p) {
  int ignored;
  return scanInt(p, ignored);
}

struct Target {
  int fd = -1;
  bool created = false;
  off_t oldSize = 0;  // where the committed pages end: cut back to on failure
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

// Where the target's committed pages end: its pages are walked by their
// data_len, as many as the first header counts (`declared`). A run killed
// before it wrote the new count leaves pages behind the counted ones that
// no reader reads; they are an append never committed, and the next run
// cuts them off. False when a counted page cannot be within the readers'
// reach, so pages appended behind it would not be either: it is cut short,
// or followed by part of a header, inside the counted pages (pages behind
// would be read as its data or as a header), or its data_len is 0 (the
// sender takes it for the end of the document). A file may end before its
// count is reached.
bool committedEnd(int fd, off_t size, int declared, off_t& end) {
  off_t at = 0;
  for (int walked = 0; walked < declared && at < size; ++walked) {
    tFaxHdr hdr;
    if (size - at < static_cast<off_t>(kFaxHdrSize) ||
        readFullyAt(fd, hdr.raw.data(), kFaxHdrSize, at) != kFaxHdrSize || hdr.data_len() == 0)
      return false;
    at += static_cast<off_t>(kFaxHdrSize) + static_cast<off_t>(hdr.data_len());
    if (at > size) return false;
  }
  end = at;
  return true;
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

namespace {

// The source: only read, and only its pages' headers and data are taken.
struct Source {
  const char* path = nullptr;
  int fd = -1;
  struct stat st {};
  tFaxHdr first;
  int count = 0;  // the pages to append, as its first header counts them
};

// What the page copy left behind.
struct CopyResult {
  int appended = 0;          // pages appended whole
  bool shortSource = false;  // the source held fewer whole pages than it counts
  int writeErr = 0;          // errno of a failed write to the target
  int readErr = 0;           // errno of a failed read of the source
};

// Whether the page whose header starts at `headerAt` of a source of
// `sourceSize` bytes has all its `dataLen` data bytes there. A page of
// data_len 0 ends the document for the sender: it is never taken, nor
// anything behind it.
bool pageWholeInSource(unsigned long long sourceSize, unsigned long long headerAt, unsigned long long dataLen) {
  if (sourceSize < headerAt + kFaxHdrSize) return false;
  return dataLen != 0 && dataLen <= sourceSize - headerAt - kFaxHdrSize;
}

bool argumentsGiven(int argc, const char* prog) {
  if (argc >= 3) return true;
  std::fprintf(stderr, faxmsg::kFaxappendUsage, prog);
  return false;
}

// The source checks: a regular file with a whole first header.
bool openSource(const char* prog, Source& src) {
  // The source is only read. Neither open waits: a FIFO with no writer
  // would block it, and only a regular file is a fax data file here.
  src.fd = ::open(src.path, O_RDONLY | O_NONBLOCK);
  if (src.fd < 0) {
    int e = errno;
    std::fprintf(stderr, faxmsg::kCantOpenFile, prog, src.path, std::strerror(e));
    return false;
  }
  if (::fstat(src.fd, &src.st) != 0 || !S_ISREG(src.st.st_mode) || !readFaxHdr(src.fd, src.first)) {
    std::fprintf(stderr, faxmsg::kFaxappendNotFaxFile, src.path);
    ::close(src.fd);
    return false;
  }
  src.count = src.first.num_pages() > 0 ? src.first.num_pages() : 0;
  return true;
}

// Runs whose target a path names changes under them while they wait for
// its lock (a run that made it removes it again) open it again; a path
// that keeps changing is given up after this many tries.
constexpr int kOpenTries = 100;

enum class Locked { kYes, kPathChanged };

// Locks the target open as `fd` for the run, waiting while another run
// holds it: each run judges the target as the one before it left it, and no
// run's pages are written over by another's. Only a regular file is locked
// (the judgement refuses anything else); see file_lock.h.
Locked lockTarget(const std::string& path, int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Locked::kYes;
  lockFaxFile(fd);
  // While this run waited, the run before may have removed the file it made.
  struct stat now;
  if (::stat(path.c_str(), &now) != 0 || !sameFile(st, now)) return Locked::kPathChanged;
  return Locked::kYes;
}

// Opens the target, or creates it when there is none, and locks it. A
// target made here is removed if a signal ends the run, unless another run
// put pages into it first.
bool openTarget(const std::string& path, const char* arg, Target& t) {
  installSignalCleanup();
  for (int tries = 0; tries < kOpenTries; ++tries) {
    t.created = false;
    t.fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (t.fd < 0 && errno == ENOENT) {
      t.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NONBLOCK, 0666);
      t.created = t.fd >= 0;
      if (t.fd < 0 && errno == EEXIST) continue;  // another run made it just now
    }
    if (t.fd < 0) break;
    if (lockTarget(path, t.fd) == Locked::kPathChanged) {
      ::close(t.fd);
      t.fd = -1;
      continue;
    }
    struct stat st;
    if (t.created && ::fstat(t.fd, &st) == 0 && st.st_size != 0) t.created = false;
    if (t.created) cleanupRemoveOnSignal(path.c_str());
    return true;
  }
  std::fprintf(stderr, faxmsg::kFaxappendCantOpenCreate, arg);
  return false;
}

// The target judgement: reads what the plan is made from and refuses a
// target that cannot take the source's pages. A refused target is closed,
// and put back as it was once the plan had taken it.
bool judgeTarget(const std::string& path, const Source& src, Target& t, AppendPlan& plan) {
  struct stat st;
  bool regular = ::fstat(t.fd, &st) == 0 && S_ISREG(st.st_mode);
  off_t size = regular ? st.st_size : 0;
  tFaxHdr first;
  t.hasFirst = regular && size >= static_cast<off_t>(kFaxHdrSize) &&
               ::pread(t.fd, first.raw.data(), kFaxHdrSize, 0) == static_cast<ssize_t>(kFaxHdrSize);
  t.oldSize = size;
  bool reachable = t.hasFirst && first.num_pages() >= 0 && committedEnd(t.fd, size, first.num_pages(), t.oldSize);
  if (reachable && t.oldSize == 0) {
    // A first header counting no page: the first append into an empty
    // target, never committed. The target is as good as empty.
    t.hasFirst = false;
    size = 0;
  }
  if (t.hasFirst) t.first = first;
  plan = planAppend(regular, size, t.hasFirst ? &first : nullptr, reachable, src.first);
  if (plan.refusal != nullptr) {
    std::fprintf(stderr, plan.refusal, path.c_str());
    ::close(t.fd);
    cleanupClear();
    return false;
  }
  if (plan.existing + src.count > kMaxFaxPages) {
    std::fprintf(stderr, faxmsg::kFaxappendTooManyPages, path.c_str(), kMaxFaxPages);
    rollBack(t, path);
    ::close(t.fd);
    return false;
  }
  return true;
}

// The page copy: each page of the source, whole, behind the target's end,
// numbered and given the resolution as the plan says. From here a signal
// cuts the target back to its old size.
CopyResult copyPages(const Source& src, const Target& t, const AppendPlan& plan) {
  CopyResult r;
  cleanupTruncateOnSignal(t.fd, t.oldSize);
  // Pages an earlier run appended but never counted go first: the new pages
  // are numbered and counted right after the counted ones.
  if (::ftruncate(t.fd, t.oldSize) != 0) {
    r.writeErr = errno;
    return r;
  }
  if (::lseek(src.fd, 0, SEEK_SET) != 0) {
    r.readErr = errno;
    return r;
  }
  FaxPageReader reader(src.fd);
  off_t end = t.oldSize;
  bool kernelCopy = true;
  for (int k = 1; k <= src.count; ++k) {
    tFaxHdr hdr;
    if (!reader.nextPage(hdr)) {
      r.readErr = reader.error();
      r.shortSource = true;
      break;
    }
    // A page is appended whole or not at all; data_len is checked against
    // what the source really holds before anything is written.
    unsigned long long need = hdr.data_len();
    if (!pageWholeInSource(static_cast<unsigned long long>(src.st.st_size), reader.headerOffset(), need)) {
      r.shortSource = true;
      break;
    }
    assert(plan.offset + k <= kMaxFaxPages);  // the target judgement bounded existing + count
    hdr.set_page_num(static_cast<std::int16_t>(plan.offset + k));
    hdr.set_resolution(plan.resolution);
    // Into an empty target the first header goes out counting no page, so
    // that a kill before the commit leaves nothing counted; the commit
    // writes the count.
    if (end == 0) hdr.set_num_pages(0);
    off_t pageEnd = end;
    if (!writeFullyAt(t.fd, hdr.raw.data(), kFaxHdrSize, pageEnd)) {
      r.writeErr = errno;
      break;
    }
    pageEnd += static_cast<off_t>(kFaxHdrSize);
    // The reader skips the data by its own count when it moves to the next
    // header.
    off_t inOff = static_cast<off_t>(reader.headerOffset()) + static_cast<off_t>(kFaxHdrSize);
    int err = 0;
    CopyEnd how = copyPageData(src.fd, inOff, t.fd, pageEnd, need, kernelCopy, err);
    if (how == CopyEnd::kWriteError) r.writeErr = err;
    if (how == CopyEnd::kReadError) r.readErr = err;
    if (how != CopyEnd::kDone) {
      // The source shrank under us or failed: drop the partial page.
      if (how == CopyEnd::kSourceShort && ::ftruncate(t.fd, end) != 0) r.writeErr = errno;
      r.shortSource = true;
      break;
    }
    end = pageEnd;
    ++r.appended;
  }
  return r;
}

// The commit, or the roll-back: a failed copy, or one that leaves a new
// target without a page, puts the target back as it was; otherwise the
// first header counts the pages now there. Returns the exit status.
int commitOrRollBack(Target& t, const std::string& targetPath, const Source& src, AppendPlan& plan,
                     const CopyResult& copied) {
  if (copied.writeErr != 0 || copied.readErr != 0) {
    if (copied.writeErr != 0)
      std::fprintf(stderr, faxmsg::kFaxappendCantWrite, targetPath.c_str(), std::strerror(copied.writeErr));
    else
      std::fprintf(stderr, faxmsg::kFaxappendCantRead, src.path, std::strerror(copied.readErr));
    rollBack(t, targetPath);
    ::close(t.fd);
    return 1;
  }
  if (copied.appended == 0 && !t.hasFirst) {
    // Nothing to keep: a new or empty target without pages is no fax data
    // file, and a lone header in it would make every later append fail.
    std::fprintf(stderr, faxmsg::kFaxappendNoWholePage, src.path);
    rollBack(t, targetPath);
    ::close(t.fd);
    return 1;
  }

  // The count says only what is really there. The page data is made
  // durable before the header at the start announces it.
  assert(plan.existing + copied.appended <= kMaxFaxPages);  // bounded by the target judgement
  plan.kept.set_num_pages(static_cast<std::int16_t>(plan.existing + copied.appended));
  bool ok = ::fsync(t.fd) == 0;
  if (ok) {
    SignalBlock block;
    ok = writeFaxHdrAt(t.fd, 0, plan.kept) && ::fsync(t.fd) == 0;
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
  if (copied.shortSource) {
    std::fprintf(stderr, faxmsg::kFaxappendShortSource, src.path, copied.appended, src.count);
    return 1;
  }
  return 0;
}

}  // namespace

AppendPlan planAppend(bool regular, off_t size, const tFaxHdr* first, bool reachable, const tFaxHdr& sourceFirst) {
  AppendPlan plan;
  plan.resolution = sourceFirst.resolution();
  if (!regular) {
    plan.refusal = faxmsg::kFaxappendNotFaxFile;  // a FIFO or a device holds no pages
  } else if (first != nullptr) {
    plan.kept = *first;
    plan.existing = first->num_pages() > 0 ? first->num_pages() : 0;
    plan.resolution = first->resolution();
    plan.offset = plan.existing - (first->page_num() == 0 ? 1 : 0);
    if (!reachable) plan.refusal = faxmsg::kFaxappendEndsInsidePage;
  } else if (size > 0) {
    // Appending behind a partial header would let the count written at the
    // start overwrite the first appended page.
    plan.refusal = faxmsg::kFaxappendNotFaxFile;
  } else {
    plan.kept = sourceFirst;
  }
  return plan;
}

int faxappendMain(int argc, const char* const* argv) {
  const char* prog = argc > 0 ? argv[0] : "faxappend";
  if (!argumentsGiven(argc, prog)) return 1;
  Source src;
  src.path = argv[1];
  if (!openSource(prog, src)) return 1;
  const char* targetArg = argv[2];
  std::string targetPath = faxappendTargetPath(targetArg);
  Target t;
  AppendPlan plan;
  if (!openTarget(targetPath, targetArg, t) || !judgeTarget(targetPath, src, t, plan)) {
    ::close(src.fd);
    return 1;
  }
  CopyResult copied = copyPages(src, t, plan);
  ::close(src.fd);
  return commitOrRollBack(t, targetPath, src, plan, copied);
}
