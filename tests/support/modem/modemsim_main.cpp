// The simulated modem as a program, for end-to-end runs of the sender.
//   modemsim --transcript FILE [--accept-init] [--reply CMD=TEXT[|TEXT...]]... [--silent CMD]...
// Prints the port's path on its first line and runs until SIGTERM; then the
// transcript gets one line per command ("<ms> <command> cflag=<hex>
// iflag=<hex>") and one "VIOLATION <command>" line per unexpected command.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modem_sim.h"

int main(int argc, char** argv) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  ModemSim sim;
  std::string transcript;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    std::string v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--transcript") {
      transcript = v;
      ++i;
    } else if (a == "--accept-init") {
      sim.acceptInitStrings();
    } else if (a == "--silent") {
      sim.silentOn(v);
      ++i;
    } else if (a == "--reply") {
      auto eq = v.rfind('=');
      if (eq == std::string::npos) return 2;
      std::vector<std::string> results;
      std::string rest = v.substr(eq + 1);
      std::size_t start = 0;
      for (;;) {
        auto bar = rest.find('|', start);
        results.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      sim.on(v.substr(0, eq), results);
      ++i;
    } else {
      std::fprintf(stderr, "modemsim: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  sim.start();
  std::printf("%s\n", sim.slavePath().c_str());
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  sim.stop();
  if (!transcript.empty()) {
    FILE* f = std::fopen(transcript.c_str(), "w");
    if (f == nullptr) return 2;
    for (const auto& c : sim.commands())
      std::fprintf(f, "%ld %s cflag=%x iflag=%x\n", c.ms, c.text.c_str(), static_cast<unsigned>(c.port.c_cflag),
                   static_cast<unsigned>(c.port.c_iflag));
    for (const auto& v : sim.violations()) std::fprintf(f, "VIOLATION %s\n", v.c_str());
    std::fclose(f);
  }
  return 0;
}
