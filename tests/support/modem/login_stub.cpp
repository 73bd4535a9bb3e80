// Stands in for the login program (/sbin/getty) in the tests of the data-call
// hand-over. It writes a report of what it was given to its standard output,
// which is the modem port, so the simulated modem receives it, then exits 3.
#include <dirent.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
  std::string r = "REPORT-BEGIN\n";
  r += "ARGV";
  for (int i = 0; i < argc; ++i) r += std::string(" ") + argv[i];
  r += "\n";
  const char* tty = ::ttyname(0);
  r += std::string("TTY ") + (tty ? tty : "none") + "\n";
  struct stat s0 {}, s1 {}, s2 {};
  bool same = ::fstat(0, &s0) == 0 && ::fstat(1, &s1) == 0 && ::fstat(2, &s2) == 0 && s0.st_rdev == s1.st_rdev &&
              s1.st_rdev == s2.st_rdev;
  r += std::string("SAMETTY ") + (same ? "1" : "0") + "\n";
  struct termios t {};
  if (::tcgetattr(0, &t) == 0) {
    r += std::string("CLOCAL ") + ((t.c_cflag & CLOCAL) ? "1" : "0") + "\n";
    r += std::string("ISIG ") + ((t.c_lflag & ISIG) ? "1" : "0") + "\n";
  }
  r += std::string("SESSIONLEADER ") + (::getsid(0) == ::getpid() ? "1" : "0") + "\n";
  r += "FDS";
  if (DIR* d = ::opendir("/proc/self/fd")) {
    int self = ::dirfd(d);
    while (struct dirent* e = ::readdir(d)) {
      if (e->d_name[0] == '.') continue;
      int fd = std::atoi(e->d_name);
      if (fd > 2 && fd != self) r += std::string(" ") + e->d_name;
    }
    ::closedir(d);
  }
  r += "\nENV";
  for (char** e = environ; *e != nullptr; ++e) r += std::string(" ") + *e;
  r += "\nREPORT-END\n";
  ssize_t n = ::write(1, r.data(), r.size());
  (void)n;
  ::tcdrain(1);
  return 3;
}
