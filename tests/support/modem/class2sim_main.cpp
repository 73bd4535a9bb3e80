// The simulated class 2 modem with its data phase, as a program for
// end-to-end runs of the sender.
//   class2sim [--transcript FILE] [--pages DIR] [--answer CMD::ANSWER]...
//             [--xoff-after PAGE:BYTES] [--close-after PAGE:BYTES]
//             [--local-id TEXT] [--slow-dial MS[:RESULT]] [--xon-after-connect]
//             [--final-hangup CODE|none] [--page-end PAGE::ANSWER]
//             [--silent-after PAGE:BYTES[:RESULTS]] [--close-after-hangups N] [--echo]
// It answers the initialisation strings and a whole successful call; each
// --answer replaces the answers to CMD (a command or its start), and several
// --answer for one CMD are used in order, the last one staying. ANSWER is
// "silent", "raw:BYTES" (with \r \n \xHH escapes), or results separated by
// "|", with a leading "data:" when the data phase follows them.
// --local-id sets the identifier the modem holds at the start; --slow-dial
// answers each dial after MS milliseconds, and a byte from the host before
// then aborts the dial with RESULT ("NO CARRIER", the default, or "OK");
// --xon-after-connect sends XON behind each CONNECT of the data phase;
// --final-hangup ends the last page's answer with "+FHNG: CODE" (none: no
// hang-up report at all).
// ANSWER may also be "after:MS:ANSWER" (answered MS milliseconds late, the modem
// going on meanwhile) or "every:MS:ANSWER" (sent every MS milliseconds for
// ever: RING after RING, line noise). --page-end PAGE::ANSWER answers the end
// of page PAGE's data in place of OK; --silent-after PAGE:BYTES[:RESULTS]
// sends RESULTS ("A|B") once BYTES of page PAGE arrived and then hears and
// answers nothing; --close-after-hangups N closes the line at the Nth ATH;
// --echo keeps the echo of commands on, whatever ATE0 says.
// Prints the port's path on its first line and runs until SIGTERM; then the
// transcript gets one line per command and one "VIOLATION ..." line per
// fault, and DIR gets page-1.bin, page-2.bin, ... (the page data received,
// escape bytes un-doubled) and partial.bin when a page was cut off.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "modem_sim.h"
#include "sim_data_phase.h"
#include "sim_program.h"

namespace {

Class2Dialogue::Answer parseAnswer(const std::string& text) {
  for (const char* timed : {"after:", "every:"}) {
    std::size_t n = std::strlen(timed);
    if (text.compare(0, n, timed) != 0) continue;
    auto colon = text.find(':', n);
    if (colon == std::string::npos) break;
    int ms = std::atoi(text.substr(n, colon - n).c_str());
    Class2Dialogue::Answer inner = parseAnswer(text.substr(colon + 1));
    return timed[0] == 'a' ? Class2Dialogue::late(ms, inner) : Class2Dialogue::endless(ms, inner);
  }
  if (text == "silent") return Class2Dialogue::silence();
  if (text.compare(0, 4, "raw:") == 0) return Class2Dialogue::raw(Class2Dialogue::unescape(text.substr(4)));
  std::string rest = text;
  bool data = rest.compare(0, 5, "data:") == 0;
  if (data) rest = rest.substr(5);
  Class2Dialogue::Answer a = Class2Dialogue::results(splitAtBars(rest));
  a.startsData = data;
  return a;
}

bool pageAndBytes(const std::string& v, int& page, std::size_t& bytes) {
  auto colon = v.find(':');
  if (colon == std::string::npos) return false;
  page = std::stoi(v.substr(0, colon));
  bytes = std::stoul(v.substr(colon + 1));
  return true;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  SimProgram program("class2sim");
  ModemSim sim;
  sim.acceptInitStrings();
  Class2Dialogue dialogue(sim);
  dialogue.useStandardAnswers();
  std::string transcript, pagesDir;
  std::map<std::string, std::vector<Class2Dialogue::Answer>> answers;
  std::vector<std::string> order;
  auto limit = [&dialogue](void (Class2Dialogue::*set)(int, std::size_t)) {
    return [&dialogue, set](const std::string& v) {
      int page = 0;
      std::size_t bytes = 0;
      if (!pageAndBytes(v, page, bytes)) return false;
      (dialogue.*set)(page, bytes);
      return true;
    };
  };
  bool ok = program.readOptions(
      argc, argv,
      {{"--transcript", true, keepValue(transcript)},
       {"--pages", true, keepValue(pagesDir)},
       {"--answer", true, [&](const std::string& v) {
          auto sep = v.find("::");
          if (sep == std::string::npos) return false;
          std::string cmd = v.substr(0, sep);
          if (answers.count(cmd) == 0) order.push_back(cmd);
          answers[cmd].push_back(parseAnswer(v.substr(sep + 2)));
          return true;
        }},
       {"--local-id", true, [&](const std::string& v) { dialogue.setLocalId(v); return true; }},
       {"--slow-dial", true, [&](const std::string& v) {
          auto colon = v.find(':');
          std::string result = colon == std::string::npos ? "NO CARRIER" : v.substr(colon + 1);
          int ms = std::atoi(v.substr(0, colon).c_str());
          if (ms <= 0 || result.empty()) return false;
          dialogue.slowDial(ms, result);
          return true;
        }},
       {"--xon-after-connect", false, [&](const std::string&) { dialogue.xonAfterConnect(); return true; }},
       {"--final-hangup", true, [&](const std::string& v) {
          dialogue.finalHangup(v == "none" ? "" : v);
          return true;
        }},
       {"--page-end", true, [&](const std::string& v) {
          auto sep = v.find("::");
          if (sep == std::string::npos) return false;
          dialogue.endOfPageAnswer(std::atoi(v.substr(0, sep).c_str()), parseAnswer(v.substr(sep + 2)));
          return true;
        }},
       {"--silent-after", true, [&](const std::string& v) {
          int page = 0;
          std::size_t bytes = 0;
          if (!pageAndBytes(v, page, bytes)) return false;
          auto rest = v.find(':', v.find(':') + 1);
          std::vector<std::string> results;
          if (rest != std::string::npos) results = splitAtBars(v.substr(rest + 1));
          dialogue.silentAfter(page, bytes, results);
          return true;
        }},
       {"--close-after-hangups", true, [&](const std::string& v) {
          dialogue.closeAfterHangups(std::atoi(v.c_str()));
          return true;
        }},
       {"--echo", false, [&](const std::string&) { sim.keepEcho(); return true; }},
       {"--xoff-after", true, limit(&Class2Dialogue::xoffAfter)},
       {"--close-after", true, limit(&Class2Dialogue::closeAfter)}});
  if (!ok) return 2;
  for (const auto& cmd : order) dialogue.script(cmd, answers[cmd]);

  program.serve(sim);
  if (!transcript.empty()) {
    std::ofstream f(transcript);
    for (const auto& c : sim.commands()) f << c.text << "\n";
    for (const auto& v : sim.violations()) f << "VIOLATION " << v << "\n";
    for (const auto& v : dialogue.violations()) f << "VIOLATION " << v << "\n";
  }
  if (!pagesDir.empty()) {
    auto pages = dialogue.pages();
    for (std::size_t i = 0; i < pages.size(); ++i) writeFile(pagesDir + "/page-" + std::to_string(i + 1) + ".bin", pages[i]);
    if (!dialogue.partialPage().empty()) writeFile(pagesDir + "/partial.bin", dialogue.partialPage());
  }
  return 0;
}
