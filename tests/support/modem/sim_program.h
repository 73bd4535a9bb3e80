#pragma once

// What the doubles' programs (modemsim, class2sim, fake_rxd) share: the
// option loop, and for the simulators the stop signals held for sigwait and
// the run itself, from the port's path on standard output until SIGTERM or
// SIGINT.

#include <signal.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class ModemSim;

struct SimOption {
  std::string name;  // "--transcript"
  bool takesValue;   // the next word is its value
  /// Gets the value ("" for an option without one); false refuses it.
  std::function<bool(const std::string&)> apply;
};

/// Applies the options in the order given. False at the first word that is
/// no option, an option without its value, or one that apply refuses;
/// `refused` then gets that word and its value.
bool applySimOptions(int argc, char** argv, const std::vector<SimOption>& options, std::string* refused = nullptr);

/// The usual kinds of apply: the value kept, a flag raised, one of a few
/// names (anything else refused).
std::function<bool(const std::string&)> keepValue(std::string& field);
std::function<bool(const std::string&)> raiseFlag(bool& field);
template <typename T>
std::function<bool(const std::string&)> oneOfNames(T& field, std::initializer_list<std::pair<const char*, T>> names) {
  return [&field, table = std::vector<std::pair<const char*, T>>(names)](const std::string& v) {
    for (const auto& n : table)
      if (v == n.first) {
        field = n.second;
        return true;
      }
    return false;
  };
}

class SimProgram {
 public:
  /// Blocks SIGTERM and SIGINT in this thread, and so in every thread it
  /// starts later, so that only serve() takes them.
  explicit SimProgram(std::string name);

  /// applySimOptions, with a line on standard error for a refused word.
  bool readOptions(int argc, char** argv, const std::vector<SimOption>& options) const;

  /// Starts the simulator, prints its port's path on a line of its own,
  /// waits for SIGTERM or SIGINT and stops the simulator.
  void serve(ModemSim& sim) const;

 private:
  std::string name_;
  sigset_t stopSignals_;
};

/// "A|B|C" -> {"A", "B", "C"}; "" -> {""}.
std::vector<std::string> splitAtBars(const std::string& text);
