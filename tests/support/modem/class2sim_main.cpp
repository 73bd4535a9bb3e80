// The simulated class 2 modem with its data phase, as a program for
// end-to-end runs of the sender.
//   class2sim [--transcript FILE] [--pages DIR] [--answer CMD::SPEC]...
//             [--xoff-after PAGE:BYTES] [--close-after PAGE:BYTES]
// It answers the initialisation strings and a whole successful call; each
// --answer replaces the answers to CMD (a command or its start), and several
// --answer for one CMD are used in order, the last one staying. SPEC is
// "silent", "raw:BYTES" (with \r \n \xHH escapes), or results separated by
// "|", with a leading "data:" when the data phase follows them.
// Prints the port's path on its first line and runs until SIGTERM; then the
// transcript gets one line per command and one "VIOLATION ..." line per
// fault, and DIR gets page-1.bin, page-2.bin, ... (the page data received,
// escape bytes un-doubled) and partial.bin when a page was cut off.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "modem_sim.h"
#include "sim_data_phase.h"

namespace {

Class2Dialogue::Answer parseAnswer(const std::string& spec) {
  if (spec == "silent") return Class2Dialogue::silence();
  if (spec.compare(0, 4, "raw:") == 0) return Class2Dialogue::raw(Class2Dialogue::unescape(spec.substr(4)));
  std::string rest = spec;
  bool data = rest.compare(0, 5, "data:") == 0;
  if (data) rest = rest.substr(5);
  std::vector<std::string> texts;
  std::size_t start = 0;
  for (;;) {
    auto bar = rest.find('|', start);
    texts.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  Class2Dialogue::Answer a = Class2Dialogue::results(texts);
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
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  ModemSim sim;
  sim.acceptInitStrings();
  Class2Dialogue dialogue(sim);
  dialogue.useStandardAnswers();
  std::string transcript, pagesDir;
  std::map<std::string, std::vector<Class2Dialogue::Answer>> answers;
  std::vector<std::string> order;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i], v = argv[i + 1];
    int page = 0;
    std::size_t bytes = 0;
    if (a == "--transcript") {
      transcript = v;
    } else if (a == "--pages") {
      pagesDir = v;
    } else if (a == "--answer" && v.find("::") != std::string::npos) {
      std::string cmd = v.substr(0, v.find("::"));
      if (answers.count(cmd) == 0) order.push_back(cmd);
      answers[cmd].push_back(parseAnswer(v.substr(v.find("::") + 2)));
    } else if (a == "--xoff-after" && pageAndBytes(v, page, bytes)) {
      dialogue.xoffAfter(page, bytes);
    } else if (a == "--close-after" && pageAndBytes(v, page, bytes)) {
      dialogue.closeAfter(page, bytes);
    } else {
      std::fprintf(stderr, "class2sim: bad option %s %s\n", a.c_str(), v.c_str());
      return 2;
    }
  }
  for (const auto& cmd : order) dialogue.script(cmd, answers[cmd]);

  sim.start();
  std::printf("%s\n", sim.slavePath().c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  sim.stop();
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
