/*
 * Checks job names against the rules for queue lines, the spool directory and new jobs, and turns
 * a to/from name into text that fits on one queue line.
 */
#include "job_name.h"

bool isValidJobName(const std::string& name) {
  return isPlainName(name) && name.size() <= kMaxJobNameLength && name.find(' ') == std::string::npos;
}

bool isSpoolJobName(const std::string& name) {
  return isValidJobName(name) && name != "queue" && name != "nqueue" && name != "lock";
}

bool isNewJobName(const std::string& name) { return isJobName(name) && isSpoolJobName(name); }

std::string displayName(const std::string& name) {
  if (name.empty()) return "Undefined";
  std::string out = name;
  for (char& c : out)
    if (isControlByte(static_cast<unsigned char>(c))) c = ' ';
  return out;
}
