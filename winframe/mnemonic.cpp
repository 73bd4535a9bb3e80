/*
 * Parses "&" mnemonic markers and matches Alt-typed keys against button mnemonics, with no X
 * calls.
 */
#include "winframe/push_button.h"

#include <cctype>

MnemonicLabel splitMnemonic(const char* label) {
  MnemonicLabel out;
  for (const char* p = label ? label : ""; *p; ++p) {
    // For example "Save && &Quit" gives the text "Save & Quit" and mnemonic 'Q'. Only the first
    // marker counts, and a lone trailing "&" is dropped.
    if (*p == '&' && p[1] == '&') {
      out.text += '&';
      ++p;
    } else if (*p == '&' && p[1]) {
      if (!out.mnemonic) out.mnemonic = p[1];
    } else if (*p != '&') {
      out.text += *p;
    }
  }
  return out;
}

int mnemonicCommand(const std::vector<MnemonicKey>& keys, unsigned long keysym, bool alt) {
  // Keysyms from 0x80 up are not ASCII, so they never match.
  if (!alt || keysym >= 0x80) return -1;
  const int typed = std::tolower(static_cast<int>(keysym));
  for (const MnemonicKey& k : keys)
    if (std::tolower(static_cast<unsigned char>(k.mnemonic)) == typed) return k.commandId;
  return -1;
}
