#pragma once

#include <cstdint>
#include <string>

#include "help/page_growable_array.h"

// The face names used by pages, each once, indexed in the order of first use.
class FontNameTable {
 public:
  FontNameTable() : names_(1, std::string()) {}

  // Index of the first name equal to `name` (exact, case-sensitive); a new
  // name is stored at index `count`.
  int32_t FaceIndex(const std::string& name);
  // The name at `index`; the empty string outside [0, count).
  std::string FaceName(int32_t index) const;
  int32_t count() const { return count_; }

 private:
  GrowableArray<std::string> names_;
  int32_t count_ = 0;
};
