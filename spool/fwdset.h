#pragma once

// vlfwdset: the forwarding value of the destination named in a forward file.

#include <cstdio>
#include <optional>
#include <string>

/// The destination of a forward file: the first line that is neither a
/// comment ("#") nor empty, up to its first tab; a line without a tab is
/// taken whole, line feed included. None when there is no such line or it
/// begins with a tab (it names nothing).
std::optional<std::string> forwardDestination(const std::string& forwardFile);

/// Outcome of the search in the recipients list.
struct RecipientLookup {
  bool found = false;   // a line holds the destination past its start
  bool wellFormed = false;  // and that line has a fourth field
  std::string value;    // the fourth field, its line feed kept when it ends the line
};

/// The first line whose first occurrence of `destination` is past its start
/// gives the value: its fourth tab-separated field read as
/// "%*d\t%*[^\t]\t%*[^\t]\t%[^\t]" reads it.
RecipientLookup lookupRecipient(const std::string& recipients, const std::string& destination);

/// The whole program; `vlHome` is the value of VL_HOME (none when unset).
int vlfwdsetMain(int argc, char** argv, const char* vlHome, std::FILE* out, std::FILE* err);
