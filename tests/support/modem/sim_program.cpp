/*
 * Walks a simulator program's words through its options, blocks the stop signals so that serve()
 * can wait for them, runs the simulator until one arrives, and splits bar-separated texts.
 */
#include "sim_program.h"

#include <cstdio>

#include "modem_sim.h"

bool applySimOptions(int argc, char** argv, const std::vector<SimOption>& options, std::string* refused) {
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    const SimOption* option = nullptr;
    // No break: when two options share a name, the later one is applied.
    for (const auto& o : options)
      if (o.name == word) option = &o;
    std::string value;
    bool ok = option != nullptr;
    if (ok && option->takesValue) {
      // An option that takes a value but is the last word is refused with its value still empty.
      ok = i + 1 < argc;
      if (ok) value = argv[++i];
    }
    if (ok) ok = option->apply(value);
    if (!ok) {
      if (refused != nullptr) *refused = value.empty() ? word : word + " " + value;
      return false;
    }
  }
  return true;
}

std::function<bool(const std::string&)> keepValue(std::string& field) {
  return [&field](const std::string& v) {
    field = v;
    return true;
  };
}

std::function<bool(const std::string&)> raiseFlag(bool& field) {
  return [&field](const std::string&) {
    field = true;
    return true;
  };
}

SimProgram::SimProgram(std::string name) : name_(std::move(name)) {
  sigemptyset(&stopSignals_);
  sigaddset(&stopSignals_, SIGTERM);
  sigaddset(&stopSignals_, SIGINT);
  // Blocked, SIGTERM and SIGINT stay pending for sigwait in serve() instead of ending the process
  // before sim.stop().
  pthread_sigmask(SIG_BLOCK, &stopSignals_, nullptr);
}

bool SimProgram::readOptions(int argc, char** argv, const std::vector<SimOption>& options) const {
  std::string refused;
  if (applySimOptions(argc, argv, options, &refused)) return true;
  std::fprintf(stderr, "%s: bad option %s\n", name_.c_str(), refused.c_str());
  return false;
}

void SimProgram::serve(ModemSim& sim) const {
  sim.start();
  std::printf("%s\n", sim.slavePath().c_str());
  // Flushed at once, since stdout into a pipe is buffered and the reader waits for this line.
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stopSignals_, &sig);
  sim.stop();
}

std::vector<std::string> splitAtBars(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    auto bar = text.find('|', start);
    // Each bar ends a part: "A||B|" gives {"A", "", "B", ""}.
    parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}
