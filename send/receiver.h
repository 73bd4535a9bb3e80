#pragma once

// Routines of the modem library for the receiving side of a shared line: the
// receiver's configuration keys, the detection of a data call after the
// modem answered, and the hand-over of such a call to a login program on the
// port, with a parent that waits for the user to log out and hangs the modem
// up. The sender itself never calls them; a receiving program does.
// addToTotal stays although nothing calls it: it is one of the modem
// library's named operations.

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>

struct SenderContext;

inline constexpr const char* kLoginProgram = "/sbin/getty";
inline constexpr const char* kLoginLogName = "receive/log/userlogin.log";

/// The receiver's configuration values.
struct ReceiveConfig {
  int IoctlHandshake = 1;  // stored; no routine acts on it
  int InBitOrder = 1;
  int AnsrMode = 1;        // reads 1 again after every AnsrMode line
  int answerModeFlag = 0;  // 0 for AnsrMode 1, 1 for any other mode
};

/// Reads IoctlHandshake, InBitOrder and AnsrMode from the configuration file
/// at `path` (79-character pieces, key at the very start). IoctlHandshake is
/// set to 1 first; a missing file changes nothing else.
void readReceiveConfig(const std::string& path, ReceiveConfig& rc);
/// The same from <home>/config, the incoming bit order starting from B2.
void readReceiveConfig(SenderContext& ctx, ReceiveConfig& rc);

/// Bits per second of a termios speed code; 9600 for a code not known.
int speedCodeToBaud(unsigned code);
/// Adds `n` to a running total of the process and returns `n`.
int addToTotal(int n);

/// The two records of a data call in the login log.
std::string loginIssuedRecord(const struct tm& when);
std::string loggedOutRecord(const struct tm& when, int waitStatus);

/// How a data call is handed over; production values by default.
struct LoginOptions {
  std::string program = kLoginProgram;
  /// The exit path run before the process ends (the sender's ExitAll).
  std::function<void(SenderContext&)> exitPath;
  /// The environment the login program gets: nothing of the caller's.
  const char* const* environment = nullptr;
};

/// Up to 10 replies, each one line (its first 10 characters kept): 1 when
/// one holds "CONNECT" from its third character on (behind the CR LF that
/// opens a modem reply), else 0.
int GetConnectString(SenderContext& ctx);

/// After the modem answered: CONNECT, login, exit path, end of the process
/// with 0 (login issued) or 1002.
[[noreturn]] void handleDataCall(SenderContext& ctx, const LoginOptions& options = LoginOptions());

/// Splits the process: the child runs the login on the port, the parent
/// waits for it in DLParentMonitor. 0 when no child could be made.
int forkLogin(SenderContext& ctx, const LoginOptions& options = LoginOptions());

/// The parent's side: logs the login, waits for the child, hangs up. 1.
int DLParentMonitor(SenderContext& ctx, pid_t child);

/// The child's side: the port becomes its terminal and its standard
/// descriptors, then the login program replaces it. Returns only in tests'
/// imagination: on failure the child ends with status 1.
[[noreturn]] void IssueLogin(SenderContext& ctx, const LoginOptions& options = LoginOptions());
