#pragma once
// The on-screen keypad "Ziffernblock": a small tool window above the others
// whose buttons type keys into the main window's focused control, for work
// without a numeric keypad. It never takes the focus.

#include <memory>

#include "forms/entryform.h"

namespace documents {

class TNUMBLOCK : public forms::TEntryForm {
 public:
  explicit TNUMBLOCK(plat::Component* owner);
  static const forms::FormDecl& Declaration();
  void F3Action() override {}  // "RT" carries tag 13; it types Enter only
};

// The key a button of the keypad types (by its tag, the character code):
// the window system's second parameter with the scan code of the German layout.
uint32_t KeypadKeyParameter(int tag);
// Types the button's key into the main window's active control.
void KeypadButtonClicked(int tag);

// Creates the keypad with the owner when it does not exist, then shows it.
void ShowKeypad(plat::Component* owner);
// Hides it when it exists.
void HideKeypad();
// Command 1296: shown when hidden, hidden when shown.
void ToggleKeypad();
[[nodiscard]] bool KeypadShown();
TNUMBLOCK* keypad();
// Frees the keypad now (tests); otherwise its owner frees it.
void FreeKeypad();

}  // namespace documents
