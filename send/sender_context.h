#pragma once

// The one context of a sendurant run: every program-wide name of the sender
// lives here, so the start-up, the modem library and the exit path share one
// record instead of scattered globals. main holds the process's one
// instance; every function takes it by reference, so tests build their own.

#include <sys/types.h>

#include <array>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "common/privilege.h"
#include "device_lock.h"
#include "port_state.h"

inline constexpr int kPortIOBufferSize = 4096;  // command and reply buffer
inline constexpr int kStatusTextSize = 2048;    // at most 2047 characters of text
inline constexpr int kModemCapCount = 192;
inline constexpr int kDevicesFieldCount = 15;

// Limits of the job's settings.
inline constexpr int kMaxNumbers = 20;
inline constexpr int kMaxNumberLength = 11;
inline constexpr int kMaxDataFiles = 20;
inline constexpr int kMaxDataPathLength = 2047;
inline constexpr int kMaxLocalIdLength = 255;
inline constexpr int kMaxInitStringLength = 256;
inline constexpr int kMaxScriptNameLength = 239;
inline constexpr int kMaxDevicesFieldLength = 256;

// Field numbers of the devices line.
enum DevicesField {
  kFieldPort = 0,
  kFieldModem = 1,
  kFieldBaud1 = 2,
  kFieldBaud2 = 3,
  kFieldHs = 4,
  kFieldClass = 5,
  kFieldBoard = 6,
  kFieldTsi = 7,
  kFieldS0 = 8,
  kFieldS1 = 9,
  kFieldB1 = 10,
  kFieldB2 = 11,
};

/// Settings of one run, filled by the option passes, the configuration file
/// and the devices line. The devices line's numbers (HS, CLASS, B1, B2)
/// arrive already cut to 16 bits, as the line's readers keep them: a CLASS
/// of 65538 is class 2. Option values are kept whole in int, so that an
/// out-of-range one is seen by the checks instead of wrapping into range.
struct SenderSettings {
  std::string jobName;                 // first word of -x
  std::vector<std::string> dataFiles;  // -x names, at most 20
  std::string sendFile;                // path of the file to send; empty with 0 or 2+ names
  std::vector<std::string> numbers;    // -t, at most 20
  int retryTries = 0;                  // -r, clamped to 1..99 (else 3)
  int retryWait = 0;                   // -w seconds, clamped to 1..9999 (else 60)
  long answerWait = 60;                // -W seconds, 9 or less gives 60
  long deferMinutes = 5;               // -l
  int resolution = 0;                  // -c: 1 fine, 0 normal
  int removeFiles = 0;                 // -R: 0..3
  int outBitOrder = 0;                 // -o, OutBitOrder, B1
  int inBitOrder = 0;                  // B2
  int handshake = 0;                   // -H, FlowControl, HS
  int ioctlHandshake = 0;              // IoctlHandshake: kept, no effect on sending
  std::string portPath;                // -d or PORT, "/dev/..."
  std::string deviceName;              // text after the port path's last "/"
  int dataRate = 0;                    // -I or BAUD1, BaudTable code
  int faxRate = 0;                     // -F or BAUD2
  int modemClass = 0;                  // CLASS
  int boardCode = 0;                   // BOARD
  std::string sLocalID;                // -i or TSI
  std::string postScript;              // -p
  std::string queueFile;               // -q: stored, not used
  std::array<std::string, kDevicesFieldCount> devicesFields;  // PORT .. B2 and 3 spare
};

/// The eight class 2 session parameters VR, BR, WD, LN, DF, EC, BF, ST.
using SessionParms = std::array<int, 8>;

struct SenderContext {
  // Identity of the run, taken at the start.
  pid_t pid = 0;
  std::time_t startTime = 0;
  InvokerIds invoker;  // real ids and groups of the caller, before any change

  // Product home and the paths formed under it.
  std::string home;
  std::string configPath;  // <home>/config
  std::string tmpDir;      // <home>/tmp
  std::string pipePath;    // <home>/_vlpipe
  std::string locksPath;   // <home>/tmp/locks, the shared status log
  std::string logPath;     // <home>/send/log/<job>
  std::string statusPath;  // <home>/send/status/<job>

  SenderSettings settings;

  int iFinalError = 0;
  int iDebugLevel = 0;
  char sStatusText[kStatusTextSize] = {};
  char PortIOBuffer[kPortIOBufferSize] = {};

  // Open descriptors; -1 when closed.
  int fileErrorLog = -1;  // debug log
  int statusFd = -1;      // job status file, O_RDWR | O_APPEND, open from its making to the exit path's clean-up
  int locksFd = -1;       // shared status log, O_APPEND, never created by us
  int pipeFd = -1;        // named pipe to the receiving daemon
  int iPortIO = -1;       // serial port
  int portFd = -1;        // the port as the caller opened it; iPortIO is a fresh open of that terminal through /proc/self/fd (a copy only where that fails)
  int lockFd = -1;        // device lock file

  PortState port;           // termios settings and the reply reader of iPortIO
  HandoverParams handover;  // lock directory and answer waits of the grab
  bool grabSent = false;    // GRAB went through the pipe: FREE is owed at the end
  bool statusMadeByRun = false;  // the status file did not exist before this run
  bool keepNoJobLog = false;     // a refused run leaves the job no debug log of the caller's

  // Modem capabilities: slot i (named by ModemCap, modem_caps.h) holds the
  // decoded text of ModemCapNames[i] (slot 0 its decimal text); an empty
  // slot is unset.
  std::array<std::string, kModemCapCount> ModemCaps;

  // Spooler reports started in the background and not yet known to have ended.
  std::vector<pid_t> spoolReports;
  bool exitPathDone = false;  // ExitAll runs once per run

  // The class 2 session and the page transmission; kept for the whole run.
  SessionParms CURRENT{};   // sent with the session parameter command
  SessionParms REMOTE{};    // read from the modem, shown by the session report
  std::string sRemoteID;    // the called station's identifier, at most 255 characters
  bool is_binary = false;   // from the first page header of the last transmission
  int iMaxPgs = 0;          // pages of the document, from the first header
  int iPagesSent = 0;       // pages ended in the last transmission
  int iRetryTries = 0;      // tries left for the current number
  int iNumberIndex = 0;     // the number being dialled, from 0
  bool bContinueDialing = true;  // cleared when no further number may be dialled

  // Set by the signal handler only; read by normal code.
  volatile std::sig_atomic_t iAlarmFlag = 0;
  volatile std::sig_atomic_t iAlarmSeen = 0;
  volatile std::sig_atomic_t iPendingSignal = 0;  // SIGTERM or SIGUSR1 waiting for the exit path
  volatile std::sig_atomic_t iHangupSeen = 0;     // SIGHUP waiting for its log line
};
