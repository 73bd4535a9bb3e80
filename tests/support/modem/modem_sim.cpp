/*
 * Simulates a modem on the master side of a fresh pty. The constructor opens the pair and keeps
 * the slave open in raw mode. start launches a thread whose run loop polls the master, offers each
 * chunk to the byte hook, and splits the rest into CR-ended lines for handleLine. handleLine
 * records the line, echoes it, then answers from the table filled by on, onRaw and silentOn, or
 * through the line hook, or with ERROR and a violation. One mutex guards the table, the echo flags
 * and the records, which the accessors return as copies; the hooks are read without it.
 */
#include "modem_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace {
long monoNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// Both reply keys and incoming commands pass through this, so lookup ignores case: "atz" finds a
// reply set for "ATZ".
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// Loops because a pty write may take fewer bytes than asked; an error or zero-byte write ends it
// quietly, dropping the rest.
void writeAll(int fd, const std::string& bytes) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n <= 0) return;
    off += static_cast<std::size_t>(n);
  }
}
}  // namespace

ModemSim::ModemSim() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no pty name");
  slavePath_ = name;
  // Holding the slave keeps the line from hanging up between the sender's opens and gives a
  // descriptor through which raw mode is set before anyone else opens the port.
  slaveHold_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct termios t {};
  ::tcgetattr(slaveHold_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slaveHold_, TCSANOW, &t);
  // Reset again in start, so command times count from when the thread begins.
  startNs_ = monoNs();
}

// Joins the thread before closing, since run still polls and reads the master.
ModemSim::~ModemSim() {
  stop();
  if (master_ >= 0) ::close(master_);
  if (slaveHold_ >= 0) ::close(slaveHold_);
}

long ModemSim::nowMs() const { return (monoNs() - startNs_) / 1000000; }

void ModemSim::on(const std::string& command, std::vector<std::string> results, int delayMs) {
  std::lock_guard<std::mutex> lock(mu_);
  Reply r;
  r.results = std::move(results);
  r.delayMs = delayMs;
  // Replaces any earlier reply for the same command; a reply is reused every time the command
  // repeats.
  replies_[upper(command)] = r;
}

void ModemSim::onRaw(const std::string& command, const std::string& bytes, int delayMs) {
  std::lock_guard<std::mutex> lock(mu_);
  Reply r;
  r.raw = bytes;
  r.delayMs = delayMs;
  replies_[upper(command)] = r;
}

// The command counts as expected, so it is neither answered ERROR nor a violation, but nothing is
// written back.
void ModemSim::silentOn(const std::string& command) {
  std::lock_guard<std::mutex> lock(mu_);
  Reply r;
  r.silent = true;
  replies_[upper(command)] = r;
}

void ModemSim::acceptInitStrings() {
  on("ATZ", {"OK"});
  on("ATE0V1Q0", {"OK"});
}

void ModemSim::setEcho(bool on) {
  std::lock_guard<std::mutex> lock(mu_);
  echo_ = on;
}

// echoKept_ makes a later ATE0 leave echo on; see handleLine.
void ModemSim::keepEcho() {
  std::lock_guard<std::mutex> lock(mu_);
  echo_ = echoKept_ = true;
}

void ModemSim::send(const std::string& bytes) {
  if (master_ >= 0) writeAll(master_, bytes);
}

void ModemSim::start() {
  stop_ = false;
  startNs_ = monoNs();
  thread_ = std::thread([this] { run(); });
}

void ModemSim::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

// Unlike hangUp it does not join, because hooks call it on the simulator thread; master_ becomes
// -1 before the close.
void ModemSim::closeLine() {
  int fd = master_;
  master_ = -1;
  if (fd >= 0) ::close(fd);
}

void ModemSim::hangUp() {
  stop();
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

std::vector<ModemSim::Command> ModemSim::commands() const {
  std::lock_guard<std::mutex> lock(mu_);
  return commands_;
}
std::string ModemSim::received() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}
std::vector<std::string> ModemSim::violations() const {
  std::lock_guard<std::mutex> lock(mu_);
  return violations_;
}
std::vector<std::pair<long, std::string>> ModemSim::lines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

void ModemSim::run() {
  std::string line;
  while (!stop_) {
    struct pollfd p {master_, POLLIN, 0};
    // The 20 ms timeout lets stop_ and the tick hook be checked even while the sender is silent; a
    // partial line survives across reads in line.
    int r = ::poll(&p, 1, 20);
    if (tickHook_) tickHook_();
    if (r <= 0) continue;
    char buf[512];
    ssize_t n = ::read(master_, buf, sizeof buf);
    // Sleeps 10 ms after a failed or empty read so the loop does not spin.
    if (n <= 0) {
      ::poll(nullptr, 0, 10);
      continue;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      received_.append(buf, static_cast<std::size_t>(n));
    }
    for (ssize_t i = 0; i < n; ++i) {
      if (byteHook_) {
        // Bytes the hook takes are skipped, minus one for the loop's increment: with n = 100, i =
        // 10 and used = 90, i becomes 99 and the loop ends.
        std::size_t used = byteHook_(buf + i, static_cast<std::size_t>(n - i));
        if (used > 0) {
          i += static_cast<ssize_t>(used) - 1;
          continue;
        }
      }
      char c = buf[i];
      // LF is dropped anywhere, so CR LF and a bare CR both end a command.
      if (c == '\n') continue;
      if (c != '\r') {
        line.push_back(c);
        continue;
      }
      handleLine(line);
      line.clear();
    }
  }
}

void ModemSim::handleLine(const std::string& line) {
  Reply reply;
  bool known = false;
  bool echo = false;
  std::string cmd = upper(line);
  {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.emplace_back(nowMs(), line);
    // Lines such as "+++" are logged but get no echo, answer or violation.
    if (cmd.compare(0, 2, "AT") != 0) return;
    Command c{nowMs(), line, {}};
    ::tcgetattr(master_, &c.port);
    commands_.push_back(c);
    // Echo follows the state before this command, so the ATE0 line itself is still echoed.
    echo = echo_;
    auto it = replies_.find(cmd);
    if (it != replies_.end()) {
      reply = it->second;
      known = true;
    }
    if (cmd == "ATZ") echo_ = true;
    if (cmd.compare(0, 4, "ATE0") == 0) echo_ = echoKept_;
    if (cmd.compare(0, 4, "ATE1") == 0) echo_ = true;
  }
  if (echo) writeAll(master_, line + "\r");
  // Only commands the table lacks reach the line hook; true means the hook answered.
  if (!known && lineHook_ && lineHook_(cmd, line)) return;
  if (!known) {
    std::lock_guard<std::mutex> lock(mu_);
    violations_.push_back(line);
  }
  if (!known) {
    writeAll(master_, "\r\nERROR\r\n");
    return;
  }
  if (reply.silent) return;
  // The delay runs on the simulator thread, so no input is read until the answer is out.
  if (reply.delayMs > 0) ::poll(nullptr, 0, reply.delayMs);
  if (!reply.raw.empty()) writeAll(master_, reply.raw);
  for (const auto& text : reply.results) writeAll(master_, "\r\n" + text + "\r\n");
}
