#include "job_name.h"

namespace {
bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
}  // namespace

bool isValidJobName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kMaxJobNameLength) return false;
  for (unsigned char c : name)
    if (c == '/' || c == ' ' || isControl(c)) return false;
  return true;
}

bool isSpoolJobName(const std::string& name) {
  return isValidJobName(name) && name != "queue" && name != "nqueue" && name != "lock";
}

std::string displayName(const std::string& name) {
  if (name.empty()) return "Undefined";
  std::string out = name;
  for (char& c : out)
    if (isControl(static_cast<unsigned char>(c))) c = ' ';
  return out;
}
