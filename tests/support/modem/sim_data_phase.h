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
// send XON behind CONNECT, and end the call with a hang-up code of choice.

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
  };

  /// Installs itself into `sim` (before sim.start()).
  explicit Class2Dialogue(ModemSim& sim);

  /// The answers of a class 2 modem to a whole successful call.
  void useStandardAnswers();
  /// Replaces the answers to `command` (the start of a command, or a whole
  /// command with "$" behind it).
  void script(const std::string& command, std::vector<Answer> answers);
  static Answer results(std::vector<std::string> texts) { return Answer{std::move(texts), "", false, false}; }
  static Answer raw(std::string bytes) { return Answer{{}, std::move(bytes), false, false}; }
  static Answer silence() { return Answer{{}, "", true, false}; }

  /// Knobs of the data phase of page `page` (from 1): XOFF once `bytes`
  /// page bytes have arrived (never followed by XON), or the line closed.
  void xoffAfter(int page, std::size_t bytes);
  void closeAfter(int page, std::size_t bytes);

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
  std::vector<std::string> endOfPageResults_;
};
