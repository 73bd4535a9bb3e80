/* Preloaded into a program under test to make its reads or writes of one
 * file fail part way, as a failing disk or a full file system would:
 *
 *   VL_IOFAULT_PATH   the file (any name that resolves to it)
 *   VL_IOFAULT_CALL   "read" (the default) or "write"
 *   VL_IOFAULT_AFTER  the file offset from which the call fails
 *
 * A transfer that would cross the offset stops at it; every later one on
 * that file fails, reads with EIO, writes with ENOSPC. A write is write()
 * or pwrite(), the latter judged at the offset it names. copy_file_range
 * fails the same way on the side that is the file, as the kernel's copy
 * would on a failing disk (where its error does not say which side).
 * Other files, pipes and terminals pass through untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

typedef ssize_t (*rw_fn)(int, void*, size_t);

static int configured;  /* 0 not yet looked at, 1 active, -1 inactive */
static int fault_on_write;
static off_t fault_at;
static char fault_path[PATH_MAX];

/* No allocation here: this may run before the program's allocator (or the
 * address sanitizer's) is ready. */
static void configure(void) {
  const char* path = getenv("VL_IOFAULT_PATH");
  const char* after = getenv("VL_IOFAULT_AFTER");
  const char* call = getenv("VL_IOFAULT_CALL");
  configured = -1;
  if (path == NULL || after == NULL || realpath(path, fault_path) == NULL) return;
  fault_at = (off_t)strtoll(after, NULL, 10);
  fault_on_write = call != NULL && strcmp(call, "write") == 0;
  configured = 1;
}

/* How many of `n` bytes at offset `*pos` (NULL: fd's own offset) may go
 * through: n when fd is not the file, else what is left before the fault
 * offset (0 at or past it). */
static size_t allowed_at(int fd, size_t n, int is_write, const off_t* pos) {
  char link[64], name[PATH_MAX];
  ssize_t len;
  off_t at;
  if (configured == 0) configure();
  if (configured < 0 || is_write != fault_on_write) return n;
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  len = readlink(link, name, sizeof name - 1);
  if (len < 0) return n;
  name[len] = '\0';
  if (strcmp(name, fault_path) != 0) return n;
  at = pos != NULL ? *pos : lseek(fd, 0, SEEK_CUR);
  if (at < 0) return n;
  if (at >= fault_at) return 0;
  return (size_t)(fault_at - at) < n ? (size_t)(fault_at - at) : n;
}

static size_t allowed(int fd, size_t n, int is_write) { return allowed_at(fd, n, is_write, NULL); }

static ssize_t pass(rw_fn* next, const char* name, int fd, void* buf, size_t n) {
  if (*next == NULL) *next = (rw_fn)dlsym(RTLD_NEXT, name);
  return (*next)(fd, buf, n);
}

static rw_fn next_read, next_write;

ssize_t read(int fd, void* buf, size_t n) {
  size_t ok = n == 0 ? 0 : allowed(fd, n, 0);
  if (n != 0 && ok == 0) {
    errno = EIO;
    return -1;
  }
  return pass(&next_read, "read", fd, buf, ok);
}

/* The fortified form of read, used when the buffer's size is known. */
ssize_t __read_chk(int fd, void* buf, size_t n, size_t buflen) {
  (void)buflen;
  return read(fd, buf, n);
}

ssize_t write(int fd, const void* buf, size_t n) {
  size_t ok = n == 0 ? 0 : allowed(fd, n, 1);
  if (n != 0 && ok == 0) {
    errno = ENOSPC;
    return -1;
  }
  return pass(&next_write, "write", fd, (void*)buf, ok);
}

typedef ssize_t (*pwrite_fn)(int, const void*, size_t, off_t);
static pwrite_fn next_pwrite, next_pwrite64;

static ssize_t pwrite_via(pwrite_fn* next, const char* name, int fd, const void* buf, size_t n, off_t at) {
  size_t ok = n == 0 ? 0 : allowed_at(fd, n, 1, &at);
  if (n != 0 && ok == 0) {
    errno = ENOSPC;
    return -1;
  }
  if (*next == NULL) *next = (pwrite_fn)dlsym(RTLD_NEXT, name);
  return (*next)(fd, buf, ok, at);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) { return pwrite_via(&next_pwrite, "pwrite", fd, buf, n, at); }

/* The same call under its large-file name, which some programs link. */
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
  return pwrite_via(&next_pwrite64, "pwrite64", fd, buf, n, at);
}

typedef ssize_t (*copy_fn)(int, off_t*, int, off_t*, size_t, unsigned int);
static copy_fn next_copy;

ssize_t copy_file_range(int in, off_t* in_off, int out, off_t* out_off, size_t n, unsigned int flags) {
  size_t ok = n;
  if (n != 0) {
    size_t r = allowed_at(in, n, 0, in_off);
    size_t w = allowed_at(out, n, 1, out_off);
    ok = r < w ? r : w;
    if (ok == 0) {
      errno = r == 0 ? EIO : ENOSPC;
      return -1;
    }
  }
  if (next_copy == NULL) next_copy = (copy_fn)dlsym(RTLD_NEXT, "copy_file_range");
  return next_copy(in, in_off, out, out_off, ok, flags);
}
