// The simulated modem as a program, for end-to-end runs of the sender.
//   modemsim --transcript FILE [--accept-init] [--reply CMD=TEXT[|TEXT...]]... [--silent CMD]...
// Prints the port's path on its first line and runs until SIGTERM; then the
// transcript gets one line per command ("<ms> <command> cflag=<hex>
// iflag=<hex>") and one "VIOLATION <command>" line per unexpected command.
#include <cstdio>
#include <string>

#include "modem_sim.h"
#include "sim_program.h"

int main(int argc, char** argv) {
  SimProgram program("modemsim");
  ModemSim sim;
  std::string transcript;
  bool ok = program.readOptions(
      argc, argv,
      {{"--transcript", true, keepValue(transcript)},
       {"--accept-init", false, [&](const std::string&) { sim.acceptInitStrings(); return true; }},
       {"--silent", true, [&](const std::string& v) { sim.silentOn(v); return true; }},
       {"--reply", true, [&](const std::string& v) {
          auto eq = v.rfind('=');
          if (eq == std::string::npos) return false;
          sim.on(v.substr(0, eq), splitAtBars(v.substr(eq + 1)));
          return true;
        }}});
  if (!ok) return 2;
  program.serve(sim);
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
