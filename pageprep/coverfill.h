#pragma once

// The cover page filler's run: coverfill faxfile [template | -count].

#include <memory>
#include <string>

#include "piece_reader.h"

/// The body file named by FAXBODY, read one line per @MERGE field.
struct CoverBody {
  const char* path = nullptr;  // nullptr: FAXBODY unset
  bool tried = false;
  int fd = -1;
  std::unique_ptr<PieceReader> reader;
  ~CoverBody();
};

/// Body lines are read 148 characters at a time.
inline constexpr std::size_t kBodyLineChars = 148;

/// The next body line without its line feed; a single blank for an empty
/// line, at the end of the file, and when the file cannot be read. The
/// file's first line is never merged.
std::string nextBodyLine(CoverBody& body);

/// The page count of a fax data file: num_pages of its first header, or 1
/// when the file cannot be opened or is shorter than one header.
int faxPageCount(const char* path);

/// Fills the template to fd 2 (the page) and reports on fd 1. Returns the
/// exit status: 0, or 1 when there is nothing to read or writing fails.
int coverfillMain(int argc, const char* const* argv);
