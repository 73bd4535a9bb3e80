/*
 * Closes any descriptor that fstat cannot confirm is a regular file.
 */
#include "common/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

int keepIfRegularFile(int fd) {
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
  ::close(fd);
  return -1;
}
