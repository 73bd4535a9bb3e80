/*
 * Walks compiled resource tables up to their end entries, both to match keys against accelerators
 * and to check menu nesting.
 */
#include "winframe/resource_records.h"

#include <cctype>

int matchAccelerator(const AcceleratorTable* table, int key, int32_t pressedModifiers) {
  if (!table) return -1;
  // The entry's keyCode is compared with the lowered key as is. Extra pressed modifiers are
  // allowed: an entry asking for Control matches Control+Shift.
  int lower = std::tolower(static_cast<unsigned char>(key));
  for (int i = 0; table[i].kind != kAccelEnd; ++i) {
    const AcceleratorTable& e = table[i];
    int entryKey = e.kind == kAccelFromText
                       ? (e.keyText ? std::tolower(static_cast<unsigned char>(e.keyText[0])) : 0)
                       : e.keyCode;
    // Entries with key 0, such as a null or empty key text, never match.
    if (entryKey == 0 || entryKey != lower) continue;
    if ((pressedModifiers & e.modifiers) == e.modifiers) return i;
  }
  return -1;
}

bool menuTemplateWellFormed(const MenuTemplate* menu) {
  if (!menu) return false;
  int depth = 0;
  // A table with no end entry within 10000 records counts as malformed.
  for (int i = 0; i < 10000; ++i) {
    switch (menu[i].kind) {
      case kMenuPopup: ++depth; break;
      case kMenuEndPopup:
        if (--depth < 0) return false;
        break;
      case kMenuEnd: return depth == 0;
      case kMenuItem:
      case kMenuSeparator: break;
      default: return false;
    }
  }
  return false;
}
