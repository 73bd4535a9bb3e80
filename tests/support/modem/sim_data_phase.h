#pragma once

// The class 2 dialogue of the simulated modem, from the wait for the carrier
// to the hang-up, with the data phase: after CONNECT to "AT+FDT" every byte
// is page data; DLE DLE gives one 0x10 and DLE ETX ends the page, answered
// "OK"; a DLE before anything else is a violation. Answers are scripted per
// command (matched whole, else by the longest prefix) and used in order; the
// last one stays. Like a real modem it answers "OK" behind "+FHNG: n" and to
// "ATH", and the sender must cope with those replies it does not read.
// Like real modems too, it keeps the local identifier that "AT+FLID=" sets
// (at most 20 characters) and answers "AT+FLID?" with it; and it can be
// slow to answer the dial, abort a dial on any byte from the host meanwhile,
// send XON behind CONNECT, and end the call with a hang-up code of choice;
// and fail as real modems do: answer late, stop hearing in the middle of a
// page, talk on without a result (RING after RING, line noise).

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "modem_sim.h"

class Class2Dialogue {
 public:
  struct Answer {
    std::vector<std::string> results;  // each "\r\n" TEXT "\r\n", one write each
    std::string raw;                   // or these bytes as they are
    bool silent = false;
    bool startsData = false;           // the data phase begins behind it
    int delayMs = 0;                   // sent this late (the modem goes on meanwhile)
    int everyMs = 0;                   // sent again and again at this period, for ever
  };

  /// Installs itself into `sim` (before sim.start()).
  explicit Class2Dialogue(ModemSim& sim);

  /// The answers of a class 2 modem to a whole successful call.
  void useStandardAnswers();
  /// Replaces the answers to `command` (the start of a command, or a whole
  /// command with "$" behind it).
  void script(const std::string& command, std::vector<Answer> answers);
  static Answer results(std::vector<std::string> texts) { return Answer{std::move(texts), "", false, false, 0, 0}; }
  static Answer raw(std::string bytes) { return Answer{{}, std::move(bytes), false, false, 0, 0}; }
  static Answer silence() { return Answer{{}, "", true, false, 0, 0}; }
  /// `answer`, sent `ms` late; sent every `ms` for ever (a line that never
  /// stops talking: RING after RING, noise).
  static Answer late(int ms, Answer answer) {
    answer.delayMs = ms;
    return answer;
  }
  static Answer endless(int ms, Answer answer) {
    answer.everyMs = ms;
    return answer;
  }

  /// Knobs of the data phase of page `page` (from 1): XOFF once `bytes`
  /// page bytes have arrived (never followed by XON), or the line closed.
  void xoffAfter(int page, std::size_t bytes);
  void closeAfter(int page, std::size_t bytes);
  /// Once `bytes` of page `page` arrived, sends `results` (none: nothing)
  /// and from then on hears nothing and answers nothing, as a modem that
  /// stopped reading: what the host writes still fits the line's buffers.
  void silentAfter(int page, std::size_t bytes, std::vector<std::string> results);
  /// Closes the line once the host hung up (ATH) `calls` times: the port
  /// dies under the sender between two numbers.
  void closeAfterHangups(int calls);

  /// The identifier the modem holds before the first "AT+FLID=".
  void setLocalId(const std::string& id);
  /// Answers each dial only after `ms`; a byte from the host meanwhile
  /// aborts the dial, answered `abortResult` ("NO CARRIER" or "OK").
  void slowDial(int ms, const std::string& abortResult);
  /// XON (DC1) behind every CONNECT that starts the data phase.
  void xonAfterConnect() { xonAfterConnect_ = true; }
  /// The answer to the last page's "AT+FET=2": "+FPTS:1", "+FHNG: <code>"
  /// and "OK"; an empty code leaves the hang-up report out.
  void finalHangup(const std::string& code);

  /// The answer to the end of page `page`'s data in place of "OK".
  void endOfPageAnswer(int page, std::vector<std::string> results);
  void endOfPageAnswer(int page, Answer answer);

  /// Keeps only the count and sizes of the pages, not their bytes (for long
  /// documents in benchmarks).
  void countOnly() { countOnly_ = true; }
  std::size_t pageCount() const;
  std::size_t bytesReceived() const;

  /// Pages received whole (ended by DLE ETX), escape bytes un-doubled.
  std::vector<std::string> pages() const;
  /// Bytes of a page still in progress.
  std::string partialPage() const;
  /// Protocol violations seen in the data phase.
  std::vector<std::string> violations() const;

  /// Decodes a "\r", "\n", "\xHH" or "\\" escaped text (for command lines).
  static std::string unescape(const std::string& text);

 private:
  bool onLine(const std::string& command, const std::string& line);
  std::size_t onBytes(const char* data, std::size_t n);
  void onTick();
  void send(const Answer& answer);

  ModemSim& sim_;
  mutable std::mutex mu_;
  std::vector<std::pair<std::string, std::vector<Answer>>> script_;
  bool inData_ = false;
  bool pendingDle_ = false;
  std::string page_;
  std::vector<std::string> pages_;
  std::vector<std::string> violations_;
  int xoffPage_ = 0, closePage_ = 0;
  std::size_t xoffBytes_ = 0, closeBytes_ = 0;
  bool xoffSent_ = false;
  bool countOnly_ = false;
  std::size_t pageCount_ = 0, bytes_ = 0;
  std::string localId_ = "SIM";
  bool xonAfterConnect_ = false;
  int dialDelayMs_ = 0;
  std::string dialAbortResult_;
  bool dialing_ = false;
  std::chrono::steady_clock::time_point dialDue_;
  Answer dialAnswer_;
  int endOfPagePage_ = 0;
  Answer endOfPageAnswer_;
  int silentPage_ = 0;
  std::size_t silentBytes_ = 0;
  std::vector<std::string> silentResults_;
  bool deaf_ = false;
  int closeAfterHangups_ = 0, hangups_ = 0;
  struct Timed {
    std::chrono::steady_clock::time_point due;
    Answer answer;
  };
  std::vector<Timed> timed_;
};
