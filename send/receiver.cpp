#include "receiver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "common/config_file.h"
#include "debug_log.h"
#include "exit_path.h"
#include "port.h"
#include "sender_context.h"
#include "sender_messages.h"
#include "sender_options.h"
#include "signals.h"

namespace {

long gTotal = 0;

const char* const kCleanEnvironment[] = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", nullptr};

struct tm localNow() {
  std::time_t now = std::time(nullptr);
  struct tm t {};
  ::localtime_r(&now, &t);
  return t;
}

void appendText(int fd, const std::string& text) {
  if (fd < 0) return;
  ssize_t n = ::write(fd, text.data(), text.size());
  (void)n;
}

// Every descriptor but the standard three and `keep` is closed: the login
// program and the user's shell must not inherit the root-opened files.
void closeOtherDescriptors(int keep) {
  long max = ::sysconf(_SC_OPEN_MAX);
  if (max < 0 || max > 65536) max = 65536;
  for (int fd = 3; fd < max; ++fd)
    if (fd != keep) ::close(fd);
}

}  // namespace

void readReceiveConfig(const std::string& path, ReceiveConfig& rc) {
  rc.IoctlHandshake = 1;
  std::vector<ConfigKey> keys = {
      {"IoctlHandshake", [&](std::optional<int> v) { if (v) rc.IoctlHandshake = *v; }},
      {"InBitOrder", [&](std::optional<int> v) { if (v) rc.InBitOrder = *v; }},
      {"AnsrMode",
       [&](std::optional<int> v) {
         if (v) rc.AnsrMode = *v;
         rc.answerModeFlag = rc.AnsrMode == 1 ? 0 : 1;
         rc.AnsrMode = 1;
       }},
  };
  ConfigPolicy policy;
  policy.everyKey = true;  // each key is tested on every line
  readConfigKeys(path, keys, policy);
}

void readReceiveConfig(SenderContext& ctx, ReceiveConfig& rc) {
  rc.InBitOrder = ctx.settings.inBitOrder;
  readReceiveConfig(ctx.configPath.empty() ? ctx.home + "/config" : ctx.configPath, rc);
  ctx.settings.ioctlHandshake = rc.IoctlHandshake;
  ctx.settings.inBitOrder = rc.InBitOrder;
}

int speedCodeToBaud(unsigned code) {
  static const int kRates[16] = {0, 50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200, 38400};
  if (code < 16) return kRates[code];
  if (code == 0x1001) return 57600;
  if (code == 0x1002) return 115200;
  if (code == 0x1003) return 230400;
  return 9600;
}

int addToTotal(int n) {
  gTotal += n;
  return n;
}

std::string loginIssuedRecord(const struct tm& t) {
  return formatString("*---*\nLOGIN ISSUED: [%02d.%02d.%04d - %02dh:%02d]\n", t.tm_mon + 1, t.tm_mday,
                      t.tm_year + 1900, t.tm_hour, t.tm_min);
}

std::string loggedOutRecord(const struct tm& t, int waitStatus) {
  return formatString("LOGGED OUT  : [%02d.%02d.%04d - %02dh:%02d] (rs %d)\n", t.tm_mon + 1, t.tm_mday,
                      t.tm_year + 1900, t.tm_hour, t.tm_min, waitStatus);
}

int GetConnectString(SenderContext& ctx) {
  traceEntry(ctx, "\nGetConnectString: ");
  // One reply a line, read whole: a line longer than 10 characters (a
  // caller-number report, a CONNECT with its speed) is cut to 10 and its
  // rest dropped, never taken as the next reply.
  for (int i = 0; i < 10; ++i) {
    int r = readReplyLine(ctx, 2, 10);
    if (r >= 0 && std::strncmp(ctx.PortIOBuffer + 2, "CONNECT", 7) == 0) {
      writeDebugLog(ctx, "\nGetConnectString: Found CONNECT!", 1);
      return 1;
    }
  }
  return 0;
}

void handleDataCall(SenderContext& ctx, const LoginOptions& options) {
  traceEntry(ctx, "\nhandleDataCall: ");
  int issued = 0;
  if (GetConnectString(ctx)) issued = forkLogin(ctx, options);
  ctx.iFinalError = issued ? 0 : 1002;
  if (options.exitPath) options.exitPath(ctx);
  else ExitAll(ctx);
  sleepChecked(ctx, 2);
  std::exit(ctx.iFinalError);
}

int forkLogin(SenderContext& ctx, const LoginOptions& options) {
  traceEntry(ctx, "\nforkLogin: ");
  pid_t child = ::fork();
  if (child < 0) return 0;
  if (child == 0) IssueLogin(ctx, options);
  return DLParentMonitor(ctx, child);
}

void IssueLogin(SenderContext& ctx, const LoginOptions& options) {
  ::sleep(1);
  writeDebugLog(ctx, "\n++CHILD: Gonna do the dups", 1);
  // A session of its own, so the port can become the login's controlling
  // terminal and a hang-up or an interrupt reaches the user's programs.
  ::setsid();
  for (int fd = 0; fd <= 2; ++fd)
    if (fd != ctx.iPortIO) ::dup2(ctx.iPortIO, fd);
  if (ctx.iPortIO > 2) ::close(ctx.iPortIO);
  ::ioctl(0, TIOCSCTTY, 0);
  // Blocking again: the login program reads its terminal the usual way.
  int fl = ::fcntl(0, F_GETFL);
  if (fl >= 0) ::fcntl(0, F_SETFL, fl & ~O_NONBLOCK);

  struct termios t {};
  if (::tcgetattr(0, &t) != 0) {
    // Without the port's settings there is no speed to give the login
    // program: no login on this line.
    writeDebugLog(ctx, "\nIssueLogin: child: tcgetattr failed", 1);
    ::_exit(1);
  }
  std::string line = baseNameOf(ctx.settings.portPath);
  std::string speed = formatString("DT%d", speedCodeToBaud(static_cast<unsigned>(::cfgetospeed(&t))));
  t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);  // the line follows the carrier
  t.c_lflag |= ISIG;
  if (::tcsetattr(0, TCSANOW, &t) != 0) std::fputs(msg::kTcsetattrFailed, stderr);

  for (int sig = 32; sig >= 1; --sig) ::signal(sig, SIG_DFL);
  // The debug log stays for the failure line below and closes on exec.
  closeOtherDescriptors(ctx.fileErrorLog);
  if (ctx.fileErrorLog >= 0) ::fcntl(ctx.fileErrorLog, F_SETFD, FD_CLOEXEC);

  const char* argv[] = {"getty", "-h", line.c_str(), speed.c_str(), "ansi", nullptr};
  const char* const* env = options.environment != nullptr ? options.environment : kCleanEnvironment;
  ::execve(options.program.c_str(), const_cast<char* const*>(argv), const_cast<char* const*>(env));
  int err = errno;
  writeDebugLogf(ctx, 1, "IssueLogin: child: execl failed errno %d [%s]\n", err, std::strerror(err));
  ::_exit(1);
}

int DLParentMonitor(SenderContext& ctx, pid_t child) {
  traceEntry(ctx, "\nDLParentMonitor: ");
  ::alarm(0);
  // SIGCHLD keeps its default: ignored, it would make waitpid fail.
  for (int sig = 32; sig >= 1; --sig)
    if (sig != SIGTERM && sig != SIGINT && sig != SIGCHLD) ::signal(sig, SIG_IGN);
  CloseComPort(ctx);

  std::string logPath = ctx.home + "/" + kLoginLogName;
  int loginLog = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (loginLog >= 0) {
    appendText(loginLog, loginIssuedRecord(localNow()));
    if (ctx.iDebugLevel > 0) appendText(loginLog, " ++Logging user in...\n");
  }

  if (ctx.iDebugLevel > 0) writeDebugLog(ctx, "\n++ PARENT: Entering waitpid() ", 1);
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(child, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got != child) {
    int err = errno;
    writeDebugLog(ctx, "\nParent:  Error in waitpid function ()\n", 1);
    writeDebugLogf(ctx, 1, "Parent: Errno %d [%s]\n", err, std::strerror(err));
  }
  if (ctx.iDebugLevel > 0) writeDebugLog(ctx, "++ PARENT: Returning from waitpid() ", 1);
  std::fflush(stderr);

  OpenComPort(ctx, ctx.settings.portPath.c_str(), O_EXCL);
  hangUpModem(ctx);
  writeDebugLog(ctx, "Parent: User exited. Hangingup Modem\n", 1);
  std::strcpy(ctx.PortIOBuffer, "+++");
  writePortText(ctx);
  sleepChecked(ctx, 3);
  std::strcpy(ctx.PortIOBuffer, "ATH\n");
  writePortText(ctx);
  writeDebugLogf(ctx, 1, "\nDLParentMonitor: waitpid exited rstaus = %d", status);

  if (loginLog >= 0) {
    appendText(loginLog, loggedOutRecord(localNow(), status));
    ::close(loginLog);
  }
  return 1;
}
