// A stand-in for the sender, for the spooler's tests. It behaves as the
// sender does towards the spooler: it opens the job's status file, writes
// its PROCID line, reports status 6 through `vlspool -stat`, works for a
// while, and reports its final status (11 when ended by SIGTERM, exit 158).
//
//   sendurant -x JOB [-s SECONDS] [-e STATUS] [-r RECORD] [-o STATUSFILE]
//
// -r writes what the job was started with (ids, groups, descriptors,
// environment) to RECORD. -o opens STATUSFILE instead of the job's own,
// for tests in which the PROCID names a process without the job's file.
//
// Only root writes in <home>/send/status, where the real sender, setuid
// root, makes the job's status file and gives it to the job's owner. The
// stand-in runs with the job's own ids, so that what it records is what the
// spooler gave the job; it has the file made by a root-owned 4755 copy of
// itself, <home>/bin/sendurant-mkstatus, run as
//
//   sendurant-mkstatus -M JOB

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/product_home.h"

extern char** environ;

namespace {

volatile sig_atomic_t terminated = 0;
void onTerm(int) { terminated = 1; }

int report(const std::string& job, int status) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string s = std::to_string(status);
    execlp("vlspool", "vlspool", "-stat", job.c_str(), s.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string openDescriptors() {
  std::string list;
  if (DIR* d = opendir("/proc/self/fd")) {
    int self = dirfd(d);
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.' || atoi(e->d_name) == self) continue;
      list += (list.empty() ? "" : ",") + std::string(e->d_name);
    }
    closedir(d);
  }
  return list;
}

void record(const std::string& path) {
  std::string fds = openDescriptors();  // before the record file adds one
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty >= 0) close(tty);
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "uid=%d euid=%d gid=%d egid=%d\ngroups=", getuid(), geteuid(), getgid(), getegid());
  gid_t groups[64];
  int n = getgroups(64, groups);
  for (int i = 0; i < n; ++i) std::fprintf(f, "%s%d", i ? "," : "", groups[i]);
  mode_t m = umask(0);
  umask(m);
  char cwd[4096];
  std::fprintf(f, "\nctty=%d\nfds=%s\ncwd=%s\numask=%03o\n", tty >= 0, fds.c_str(), getcwd(cwd, sizeof cwd) ? cwd : "?",
               static_cast<unsigned>(m));
  for (char** e = environ; *e; ++e) std::fprintf(f, "env:%s\n", *e);
  std::fclose(f);
}

}  // namespace

// As root: the job's status file, made as the sender makes it and given to
// the caller.
int makeStatusFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, 0644);
  if (fd < 0 || fchown(fd, getuid(), getgid()) != 0) return 3;
  close(fd);
  return 0;
}

// Runs the setuid copy beside this program to make the status file.
void haveStatusFileMade(const std::string& home, const std::string& job) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string maker = home + "/bin/sendurant-mkstatus";
    execl(maker.c_str(), maker.c_str(), "-M", job.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  if (pid > 0) waitpid(pid, &st, 0);
}

int main(int argc, char** argv) {
  std::string job, recordPath, statusPath, makeFor;
  int seconds = 0, finalStatus = 7;
  int opt;
  while ((opt = getopt(argc, argv, "x:s:e:r:o:M:")) != -1) {
    switch (opt) {
      case 'M': makeFor = optarg; break;
      case 'x': job = optarg; break;
      case 's': seconds = atoi(optarg); break;
      case 'e': finalStatus = atoi(optarg); break;
      case 'r': recordPath = optarg; break;
      case 'o': statusPath = optarg; break;
      default: return 2;
    }
  }
  auto home = readProductHome();
  if (!home) return 2;
  if (!makeFor.empty()) return makeStatusFile(*home + "/send/status/" + makeFor);
  if (job.empty()) return 2;
  if (!recordPath.empty()) record(recordPath);
  signal(SIGTERM, onTerm);
  bool own = statusPath.empty();
  if (own) statusPath = *home + "/send/status/" + job;
  FILE* status = std::fopen(statusPath.c_str(), "a+");
  if (!status && own && errno == EACCES) {
    haveStatusFileMade(*home, job);
    status = std::fopen(statusPath.c_str(), "a+");
  }
  if (!status) return 3;
  std::fprintf(status, "STATUS: INITIALIZE\nPROCID: %d\n", getpid());
  std::fflush(status);
  report(job, 6);
  for (int i = 0; i < seconds * 10 && !terminated; ++i) usleep(100000);
  if (terminated) {
    std::fputs("STATUS: FAILED - SIGTERM\n", status);
    std::fclose(status);
    report(job, 11);
    return 158;
  }
  std::fclose(status);
  report(job, finalStatus);
  return 0;
}
