#pragma once

// A simulated class 2 fax modem on the master side of a pty pair; the slave
// is the "serial port" the sender opens. Command mode only: it collects a
// command up to CR (LF ignored), echoes it while E1, and answers from a
// table of scripted replies, each framed "\r\n TEXT \r\n" and sent in one
// write. It is strict: a command that the scenario does not expect is
// answered ERROR and recorded as a violation. A line that does not begin
// with "AT" (such as "+++") is recorded and not answered.
//
// The simulator keeps a descriptor of the slave open itself, so the line
// never hangs up under it and tcgetattr on the master always shows the
// settings the sender left on the port.

#include <termios.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ModemSim {
 public:
  struct Reply {
    std::vector<std::string> results;  // each sent as "\r\n" + text + "\r\n"
    std::string raw;                   // or these bytes as they are
    int delayMs = 0;
    bool silent = false;
  };
  struct Command {
    long ms;                 // since the simulator started
    std::string text;        // without the CR
    struct termios port;     // the port's settings when it arrived
  };

  ModemSim();
  ~ModemSim();
  ModemSim(const ModemSim&) = delete;
  ModemSim& operator=(const ModemSim&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  int masterFd() const { return master_; }

  /// Scripted answers, keyed by the command in capitals ("ATZ").
  void on(const std::string& command, std::vector<std::string> results, int delayMs = 0);
  void onRaw(const std::string& command, const std::string& bytes, int delayMs = 0);
  void silentOn(const std::string& command);
  /// The usual answers of a class 2 modem to the capability fixture's
  /// initialisation strings (ATZ, ATE0V1Q0).
  void acceptInitStrings();
  void setEcho(bool on);
  /// Echo on for good, as a modem that ignores "ATE0".
  void keepEcho();

  /// Bytes written to the port now, before or while the sender runs.
  void send(const std::string& bytes);

  /// Hooks for the class 2 data phase (sim_data_phase.h); set before start.
  /// The byte hook sees the received bytes first and returns how many it
  /// took (0: none, they are command bytes). The line hook sees each AT
  /// command that the reply table does not answer, in capitals and as
  /// typed, and returns true when it answered it. The tick hook runs every few milliseconds,
  /// for answers that are due later.
  void setByteHook(std::function<std::size_t(const char*, std::size_t)> hook) { byteHook_ = std::move(hook); }
  void setLineHook(std::function<bool(const std::string& command, const std::string& line)> hook) {
    lineHook_ = std::move(hook);
  }
  void setTickHook(std::function<void()> hook) { tickHook_ = std::move(hook); }
  /// Closes the master from inside a hook: the line dies under the sender.
  void closeLine();

  void start();
  void stop();
  /// Closes the master: the port's line hangs up.
  void hangUp();

  std::vector<Command> commands() const;
  std::string received() const;
  std::vector<std::string> violations() const;
  /// Milliseconds since start of each byte sequence seen, with its text.
  std::vector<std::pair<long, std::string>> lines() const;

 private:
  void run();
  void handleLine(const std::string& line);
  long nowMs() const;

  int master_ = -1;
  int slaveHold_ = -1;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  long startNs_ = 0;
  bool echo_ = true;
  bool echoKept_ = false;
  mutable std::mutex mu_;
  std::map<std::string, Reply> replies_;
  std::vector<Command> commands_;
  std::vector<std::pair<long, std::string>> lines_;
  std::string received_;
  std::vector<std::string> violations_;
  std::function<std::size_t(const char*, std::size_t)> byteHook_;
  std::function<bool(const std::string&, const std::string&)> lineHook_;
  std::function<void()> tickHook_;
};
