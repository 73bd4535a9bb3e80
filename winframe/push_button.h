#pragma once

#include <X11/Intrinsic.h>

#include <functional>
#include <vector>

#include "winframe/window.h"
#include "winframe/zstring.h"

/// A push button. "&" in the label marks the mnemonic. A click calls the
/// bound handler when there is one, else sends the command id to the parent.
class zPushButton : public zWindow {
 public:
  zPushButton(zWindow* parent, zLayout* layout, uint32_t style, const char* label, int commandId);

  int commandId() const { return id_; }
  void setClickHandler(std::function<int()> handler) { click_ = std::move(handler); }
  /// Background colour; Motif derives the shadows from it.
  void setButtonColour(const zColor& c);
  void enable(bool on = true);
  void setFont(class zFont* font);

 private:
  static void activateCb(Widget, XtPointer self, XtPointer);

  int id_;
  std::function<int()> click_;
};

/// Splits a label with an "&" mnemonic marker into the shown text and the
/// mnemonic character (0 when there is none); "&&" is a literal "&".
struct MnemonicLabel {
  std::string text;
  char mnemonic = 0;
};
MnemonicLabel splitMnemonic(const char* label);

/// A button's mnemonic in a dialog and the command it sends.
struct MnemonicKey {
  char mnemonic;
  int commandId;
};
/// The command of the button whose mnemonic is typed with Alt (upper or
/// lower case alike), or -1: a key without Alt is text.
int mnemonicCommand(const std::vector<MnemonicKey>& keys, unsigned long keysym, bool alt);
