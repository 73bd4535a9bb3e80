/*
 * Plays the class 2 fax phases on a ModemSim through its three hooks. onLine answers AT commands
 * the simulator's table lacks from a script of answer lists per command; onBytes takes page data
 * while a data phase is open, undoing doubled DLE and ending a page at DLE ETX; onTick releases
 * answers that were delayed, repeated or held by a slow dial. Setters arm faults by page and byte
 * count (XOFF, closing the line, going deaf), and accessors report pages and violations. One mutex
 * guards the state; answers are written after it is released, through send, which also queues
 * timed answers for onTick.
 */
#include "sim_data_phase.h"

#include <cstdlib>

namespace {
// ASCII DLE and ETX: a doubled DLE in page data stands for one data DLE, and DLE ETX ends the
// page.
constexpr char kDle = 0x10;
constexpr char kEtx = 0x03;
constexpr std::size_t kLocalIdMax = 20;  // T.30 identifiers are 20 characters
}  // namespace

// The hooks capture this, so the dialogue is built before sim.start and must outlive the
// simulator's thread.
Class2Dialogue::Class2Dialogue(ModemSim& sim) : sim_(sim) {
  sim_.setLineHook([this](const std::string& command, const std::string& line) { return onLine(command, line); });
  sim_.setByteHook([this](const char* data, std::size_t n) { return onBytes(data, n); });
  sim_.setTickHook([this] { onTick(); });
}

void Class2Dialogue::setLocalId(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  // Cut to 20 characters, as an AT+FLID= id is.
  localId_ = id.substr(0, kLocalIdMax);
}

// With ms > 0 the answer to any ATD command is held for ms milliseconds; a host byte meanwhile
// aborts the dial with abortResult.
void Class2Dialogue::slowDial(int ms, const std::string& abortResult) {
  std::lock_guard<std::mutex> lock(mu_);
  dialDelayMs_ = ms;
  dialAbortResult_ = abortResult;
}

void Class2Dialogue::endOfPageAnswer(int page, std::vector<std::string> results) {
  endOfPageAnswer(page, Class2Dialogue::results(std::move(results)));
}

// One page at most gets a special end-of-page answer; a later call replaces it, and every other
// page gets OK.
void Class2Dialogue::endOfPageAnswer(int page, Answer answer) {
  std::lock_guard<std::mutex> lock(mu_);
  endOfPagePage_ = page;
  endOfPageAnswer_ = std::move(answer);
}

// On that page, once bytes data bytes are stored, the modem sends results and then swallows all
// input.
void Class2Dialogue::silentAfter(int page, std::size_t bytes, std::vector<std::string> results) {
  std::lock_guard<std::mutex> lock(mu_);
  silentPage_ = page;
  silentBytes_ = bytes;
  silentResults_ = std::move(results);
}

void Class2Dialogue::closeAfterHangups(int calls) {
  std::lock_guard<std::mutex> lock(mu_);
  // The ATH count that closes the line after its answer: 2 closes it on the second ATH.
  closeAfterHangups_ = calls;
}

// Replaces the AT+FET=2 answer with +FPTS:1, then +FHNG: code unless code is empty, then OK.
void Class2Dialogue::finalHangup(const std::string& code) {
  std::vector<std::string> texts = {"+FPTS:1"};
  if (!code.empty()) texts.push_back("+FHNG: " + code);
  texts.push_back("OK");
  script("AT+FET=2", {results(texts)});
}

void Class2Dialogue::useStandardAnswers() {
  // Keys are prefixes unless they end in $, so "ATS7=" answers ATS7=60 and "ATDT" any dialled
  // number.
  script("ATS7=", {results({"OK"})});
  script("AT+FCLASS=2", {results({"OK"})});
  script("AT+FBOR=", {results({"OK"})});
  // Exactly 4 line feeds in at most 26 bytes, as the sender reads it.
  script("AT+FDCC?", {raw("\r\n1,5,0,2,0,0,0,0\r\n\r\nOK\r\n")});
  script("AT+FDCC=", {results({"OK"})});
  script("AT&K", {results({"OK"})});
  script("ATDT", {results({"+FCON", "+FCSI: \"REMOTE 42\"", "+FDIS: 1,3,0,2,0,0,0,3", "OK"})});
  Answer connect = results({"+FDCS: 1,3,0,2,0,0,0,3", "CONNECT"});
  // startsData opens the data phase, so the bytes after CONNECT go to onBytes as page data.
  connect.startsData = true;
  script("AT+FDT", {connect});
  script("AT+FET=0", {results({"+FPTS:1", "OK"})});
  script("AT+FET=2", {results({"+FPTS:1", "+FHNG: 0", "OK"})});
  script("ATH", {results({"OK"})});
}

// An existing key gets its answers replaced in place, keeping its position; a new key is appended.
void Class2Dialogue::script(const std::string& command, std::vector<Answer> answers) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& entry : script_)
    if (entry.first == command) {
      entry.second = std::move(answers);
      return;
    }
  script_.emplace_back(command, std::move(answers));
}

// XOFF is sent once per data phase, when that page's stored bytes reach bytes.
void Class2Dialogue::xoffAfter(int page, std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  xoffPage_ = page;
  xoffBytes_ = bytes;
}

// Checked after a whole chunk, not byte by byte, so the close may come some bytes past the count.
void Class2Dialogue::closeAfter(int page, std::size_t bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  closePage_ = page;
  closeBytes_ = bytes;
}

std::vector<std::string> Class2Dialogue::pages() const {
  std::lock_guard<std::mutex> lock(mu_);
  return pages_;
}
std::size_t Class2Dialogue::pageCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return pageCount_;
}
std::size_t Class2Dialogue::bytesReceived() const {
  std::lock_guard<std::mutex> lock(mu_);
  return bytes_;
}
std::string Class2Dialogue::partialPage() const {
  std::lock_guard<std::mutex> lock(mu_);
  return page_;
}
std::vector<std::string> Class2Dialogue::violations() const {
  std::lock_guard<std::mutex> lock(mu_);
  return violations_;
}

// Returns false to let the simulator answer ERROR and record a violation, true once an answer is
// sent or scheduled.
bool Class2Dialogue::onLine(const std::string& command, const std::string& line) {
  Answer answer;
  bool closeLine = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The id is kept before the script lookup, so a scripted answer to AT+FLID= does not stop it
    // being stored.
    if (command.compare(0, 8, "AT+FLID=") == 0) {
      // The text between the quotes, as typed; the modem keeps 20 characters.
      std::string id = line.substr(8);
      if (!id.empty() && id.front() == '"') id.erase(0, 1);
      if (!id.empty() && id.back() == '"') id.pop_back();
      localId_ = id.substr(0, kLocalIdMax);
    }
    // An exact key beats every prefix, and among prefixes the longest wins; a key ending in $
    // matches only the whole command. For AT+FET=2 with keys "AT+FET=" and "AT+FET=2" the second
    // wins.
    std::pair<std::string, std::vector<Answer>>* best = nullptr;
    for (auto& entry : script_) {
      const std::string& key = entry.first;
      if (!key.empty() && key.back() == '$') {
        if (command + "$" != key) continue;
      } else if (command.compare(0, key.size(), key) != 0) {
        continue;
      }
      if (best == nullptr || key == command || (best->first != command && key.size() > best->first.size()))
        best = &entry;
    }
    // Without a script entry, AT+FLID? reports the stored id in quotes and AT+FLID= gets OK.
    if (best == nullptr && command == "AT+FLID?") {
      answer = raw("\r\n\"" + localId_ + "\"\r\n\r\nOK\r\n");
    } else if (best == nullptr && command.compare(0, 8, "AT+FLID=") == 0) {
      answer = results({"OK"});
    } else if (best == nullptr || best->second.empty()) {
      return false;
    } else {
      answer = best->second.front();
      // Answers are used in order but the last one stays: with [A, B] the first command gets A and
      // each later one B.
      if (best->second.size() > 1) best->second.erase(best->second.begin());
    }
    // Counts every answered command starting ATH.
    if (command.compare(0, 3, "ATH") == 0 && ++hangups_ == closeAfterHangups_) closeLine = true;
    // The chosen answer is held in dialAnswer_ and onTick sends it once dialDue_ passes.
    if (dialDelayMs_ > 0 && command.compare(0, 3, "ATD") == 0) {
      // A real modem takes seconds to dial and to hear the other side.
      dialing_ = true;
      dialDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(dialDelayMs_);
      dialAnswer_ = answer;
      return true;
    }
    // The data phase is set up before CONNECT is written, so page bytes that follow at once are
    // already taken as data.
    if (answer.startsData) {
      inData_ = true;
      pendingDle_ = false;
      page_.clear();
      xoffSent_ = false;
    }
  }
  send(answer);
  if (closeLine) sim_.closeLine();
  return true;
}

void Class2Dialogue::send(const Answer& answer) {
  if (answer.silent) return;
  // Timed answers are queued due at delayMs + everyMs, with delayMs cleared so the copy is written
  // directly when due: delayMs 100 and everyMs 50 send at 150 ms, then every 50 ms.
  if (answer.delayMs > 0 || answer.everyMs > 0) {
    Timed t{std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.delayMs + answer.everyMs), answer};
    t.answer.delayMs = 0;
    std::lock_guard<std::mutex> lock(mu_);
    timed_.push_back(t);
    return;
  }
  if (!answer.raw.empty()) sim_.send(answer.raw);
  for (const auto& text : answer.results) sim_.send("\r\n" + text + "\r\n");
  // XON follows CONNECT when xonAfterConnect_ is set.
  if (answer.startsData && xonAfterConnect_) sim_.send("\x11");
}

void Class2Dialogue::onTick() {
  std::vector<Answer> due;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto now = std::chrono::steady_clock::now();
    if (dialing_ && now >= dialDue_) {
      dialing_ = false;
      due.push_back(dialAnswer_);
    }
    for (auto it = timed_.begin(); it != timed_.end();) {
      if (now < it->due) {
        ++it;
        continue;
      }
      Answer a = it->answer;
      // everyMs is cleared on the copy so send writes it now instead of queueing it again.
      a.everyMs = 0;
      due.push_back(a);
      if (it->answer.everyMs > 0) {
        it->due += std::chrono::milliseconds(it->answer.everyMs);
        ++it;
      } else {
        it = timed_.erase(it);
      }
    }
  }
  for (const Answer& a : due) send(a);
}

// Returns how many bytes it took: 0 outside a data phase so they count as commands, n while deaf,
// 1 for the byte that aborts a dial.
std::size_t Class2Dialogue::onBytes(const char* data, std::size_t n) {
  bool endOfPage = false, sendXoff = false, close = false, goDeaf = false;
  Answer endAnswer = results({"OK"});
  std::size_t used = 0;
  std::string abortResult;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (deaf_) return n;
    if (dialing_) {
      // Any byte from the host ends a dial in progress, as on real modems.
      dialing_ = false;
      violations_.push_back("dial aborted by host input");
      abortResult = dialAbortResult_;
    }
  }
  if (!abortResult.empty()) {
    send(results({abortResult}));
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!inData_) return 0;
    // Pages count from 1: the page in progress is one past those finished.
    int pageNo = static_cast<int>(pageCount_) + 1;
    // A byte count that makes the modem act is met byte by byte, not only at
    // the end of a chunk: a whole page can come in one read.
    auto reached = [&](int page, std::size_t bytes) { return pageNo == page && page_.size() >= bytes; };
    auto mustAct = [&] {
      return (!xoffSent_ && reached(xoffPage_, xoffBytes_)) || reached(silentPage_, silentBytes_);
    };
    // Stops at DLE ETX or as soon as an XOFF or silence count is met; the simulator offers the
    // remaining bytes again, and after the page ends they go back to command mode.
    while (used < n && !endOfPage && !mustAct()) {
      char c = data[used++];
      // A DLE at the end of one chunk is remembered in pendingDle_ and paired with the first byte
      // of the next.
      if (pendingDle_) {
        pendingDle_ = false;
        if (c == kDle) {
          ++bytes_;
          if (!countOnly_) page_.push_back(kDle);
        } else if (c == kEtx) {
          endOfPage = true;
        } else {
          // Any other byte after DLE is dropped with the DLE and logged as a violation.
          violations_.push_back("DLE followed by " + std::to_string(static_cast<unsigned char>(c)) + " on page " +
                                std::to_string(pageNo));
        }
      } else if (c == kDle) {
        pendingDle_ = true;
      } else {
        ++bytes_;
        if (!countOnly_) page_.push_back(c);
      }
    }
    if (endOfPage) {
      ++pageCount_;
      // The end-of-page answer, OK by default, is sent after the lock is released.
      if (static_cast<int>(pageCount_) == endOfPagePage_) endAnswer = endOfPageAnswer_;
      if (!countOnly_) pages_.push_back(page_);
      page_.clear();
      inData_ = false;
    }
    if (!endOfPage && pageNo == xoffPage_ && !xoffSent_ && page_.size() >= xoffBytes_) {
      xoffSent_ = true;
      sendXoff = true;
    }
    if (!endOfPage && pageNo == closePage_ && page_.size() >= closeBytes_) close = true;
    if (!endOfPage && pageNo == silentPage_ && page_.size() >= silentBytes_) {
      deaf_ = goDeaf = true;
      // used = n swallows the rest of this chunk as well.
      used = n;
    }
  }
  if (goDeaf) {
    send(results(silentResults_));
    return used;
  }
  if (endOfPage) send(endAnswer);
  if (sendXoff) sim_.send("\x13");
  if (close) sim_.closeLine();
  return used;
}

// Turns \r, \n and \xHH into bytes and any other escaped character into itself; a lone trailing
// backslash stays. The text A\x41\r becomes AA followed by a carriage return.
std::string Class2Dialogue::unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char e = text[++i];
    if (e == 'r') out.push_back('\r');
    else if (e == 'n') out.push_back('\n');
    else if (e == 'x' && i + 2 < text.size() + 0) {
      // Exactly the two characters after x are read as hex.
      out.push_back(static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16)));
      i += 2;
    } else out.push_back(e);
  }
  return out;
}
