/*
 * Stores each face name once in a growable array and gives each new name the next index.
 */
#include "help/font_names.h"

int32_t FontNameTable::FaceIndex(const std::string& name) {
  for (int32_t i = 0; i < count_; ++i) {
    // The search is linear and exact, so the same name never takes two indexes.
    if (*names_.Find(i) == name) return i;
  }
  names_.At(count_) = name;
  return count_++;
}

std::string FontNameTable::FaceName(int32_t index) const {
  if (index < 0 || index >= count_) return std::string();
  const std::string* name = names_.Find(index);
  return name ? *name : std::string();
}
