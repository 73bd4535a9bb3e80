#include "winframe/push_button.h"

MnemonicLabel splitMnemonic(const char* label) {
  MnemonicLabel out;
  for (const char* p = label ? label : ""; *p; ++p) {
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
