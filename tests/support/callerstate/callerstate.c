/* callerstate: sets up the process state a caller can hand a setuid program
 * through exec, then execs the program.
 *
 *   callerstate [--block SIG[,SIG...]] [--ignore SIG[,SIG...]]
 *               [--itimer-virtual MICROSECONDS] [--timerslack NANOSECONDS]
 *               [--terminal SCREENFILE] [--pidfile FILE] -- PROGRAM [ARG...]
 *
 * --terminal runs PROGRAM in a new session on a new pty as its controlling
 * terminal, with "stty tostop", in the terminal's foreground process group
 * (as a command of a script run from an interactive shell); what it writes
 * to the terminal goes to SCREENFILE. --pidfile writes the process id the
 * program runs as (without --terminal). Exit status: the program's.
 *
 *   callerstate --vhangup TTY
 *
 * hangs up TTY as a login does before it takes a line (needs root).
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

static void die(const char* what) {
  fprintf(stderr, "callerstate: %s: %s\n", what, strerror(errno));
  exit(125);
}

static int signalNamed(const char* name) {
  static const struct { const char* name; int sig; } names[] = {
      {"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"PIPE", SIGPIPE}, {"ALRM", SIGALRM},
      {"TERM", SIGTERM}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"CHLD", SIGCHLD}, {"TSTP", SIGTSTP},
      {"TTIN", SIGTTIN}, {"TTOU", SIGTTOU}, {"VTALRM", SIGVTALRM}, {"XFSZ", SIGXFSZ}};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (strcmp(name, names[i].name) == 0) return names[i].sig;
  fprintf(stderr, "callerstate: unknown signal %s\n", name);
  exit(125);
}

static void forEachSignal(char* list, void (*apply)(int)) {
  for (char* name = strtok(list, ","); name != NULL; name = strtok(NULL, ",")) apply(signalNamed(name));
}

static void blockOne(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  if (sigprocmask(SIG_BLOCK, &set, NULL) != 0) die("sigprocmask");
}

static void ignoreOne(int sig) {
  if (signal(sig, SIG_IGN) == SIG_ERR) die("signal");
}

static int hangUp(const char* tty) {
  if (setsid() < 0) die("setsid");
  signal(SIGHUP, SIG_IGN);     /* the hang-up reaches its own session too */
  int fd = open(tty, O_RDWR);  /* a session leader without a terminal gets this one */
  if (fd < 0) die(tty);
  if (vhangup() != 0) die("vhangup");
  return 0;
}

/* Runs argv on a new pty; returns its exit status. */
static int onTerminal(const char* screen, char** argv) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) die("pty");
  const char* slaveName = ptsname(master);
  if (slaveName == NULL) die("ptsname");
  FILE* out = fopen(screen, "w");
  if (out == NULL) die(screen);
  pid_t leader = fork();
  if (leader < 0) die("fork");
  if (leader == 0) {
    /* The session leader stands for the caller's shell: it owns the
     * terminal, and its process group is the foreground one. */
    close(master);
    if (setsid() < 0) die("setsid");
    int slave = open(slaveName, O_RDWR);
    if (slave < 0) die(slaveName);
    struct termios t;
    if (tcgetattr(slave, &t) != 0) die("tcgetattr");
    t.c_lflag |= TOSTOP;
    if (tcsetattr(slave, TCSANOW, &t) != 0) die("tcsetattr");
    pid_t job = fork();
    if (job < 0) die("fork");
    if (job == 0) {
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      if (slave > 2) close(slave);
      execv(argv[0], argv);
      die(argv[0]);
    }
    int status;
    while (waitpid(job, &status, 0) < 0)
      if (errno != EINTR) die("waitpid");
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  /* Everything the terminal shows, until its last user has gone. */
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) fwrite(buf, 1, (size_t)n, out), fflush(out);
  int status;
  while (waitpid(leader, &status, 0) < 0)
    if (errno != EINTR) die("waitpid");
  fclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int main(int argc, char** argv) {
  const char* screen = NULL;
  int i = 1;
  if (argc == 3 && strcmp(argv[1], "--vhangup") == 0) return hangUp(argv[2]);
  for (; i < argc && strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) break;
    const char* opt = argv[i];
    char* val = argv[i + 1];
    if (strcmp(opt, "--block") == 0) {
      forEachSignal(val, blockOne);
    } else if (strcmp(opt, "--ignore") == 0) {
      forEachSignal(val, ignoreOne);
    } else if (strcmp(opt, "--pidfile") == 0) {
      FILE* f = fopen(val, "w");
      if (f == NULL) die(val);
      fprintf(f, "%d\n", (int)getpid());
      fclose(f);
    } else if (strcmp(opt, "--itimer-virtual") == 0) {
      struct itimerval v = {{0, 0}, {0, atol(val)}};
      if (setitimer(ITIMER_VIRTUAL, &v, NULL) != 0) die("setitimer");
    } else if (strcmp(opt, "--timerslack") == 0) {
      if (prctl(PR_SET_TIMERSLACK, strtoul(val, NULL, 10), 0, 0, 0) != 0) die("prctl");
    } else if (strcmp(opt, "--terminal") == 0) {
      screen = val;
    } else {
      fprintf(stderr, "callerstate: unknown option %s\n", opt);
      return 125;
    }
  }
  if (i >= argc - 1) {
    fprintf(stderr, "usage: callerstate [options] -- PROGRAM [ARG...]\n");
    return 125;
  }
  char** prog = argv + i + 1;
  if (screen != NULL) return onTerminal(screen, prog);
  execv(prog[0], prog);
  die(prog[0]);
  return 125;
}
