/*
 * Builds the keypad window from one table of keys and turns a button press into a posted key
 * message for the main window's active control. The table feeds the declaration, the click
 * handlers, which find their buttons again by tag, and the lookup of scan codes. One static state
 * holds the window and the shown flag. Showing creates the window on demand, and both showing and
 * pressing end by handing the focus back to the main window.
 */
#include "documents/numblock.h"

#include "platform/controls.h"
#include "platform/postedkeys.h"

namespace documents {

namespace {

// As character codes, 59 and 60 would be ';' and '<', so KeypadButtonClicked must test these two
// tags before it posts a tag as a character.
constexpr int kF1Tag = 59;
constexpr int kF2Tag = 60;
constexpr int kButtonSize = 40;

// The keypad belongs to its owner, which frees it at program end; the
// reference empties itself when that happens.
struct KeypadState {
  plat::Ref<TNUMBLOCK> window;
  bool shown = false;
};

KeypadState& keypadState() {
  static KeypadState s;
  return s;
}

struct KeypadKey {
  const char* caption;
  int tag;
  int scan;
};

// Rows from the top, left to right.
constexpr KeypadKey kKeys[] = {
    {"ES", 27, 1}, {"F1", 59, 59}, {"F2", 60, 60}, {"/", 47, 8},  {"7", 55, 8},
    {"8", 56, 9},  {"9", 57, 10},  {"*", 42, 27},  {"4", 52, 5},  {"5", 53, 6},
    {"6", 54, 7},  {"-", 45, 53},  {"1", 49, 2},   {"2", 50, 3},  {"3", 51, 4},
    {"+", 43, 27}, {"SP", 32, 57}, {"0", 48, 11},  {".", 46, 52}, {"RT", 13, 28},
};

forms::FormDecl MakeKeypadDeclaration() {
  forms::FormDecl d{
      "TNUMBLOCK", "Ziffernblock", 4 * kButtonSize, 5 * kButtonSize, plat::FormBorder::ToolWindow, {}};
  int k = 0;
  for (const KeypadKey& key : kKeys) {
    // k counts row by row in a grid four buttons wide: k = 6 is column 2 of row 1, which gives the
    // bounds 80, 40, 120, 80.
    forms::CtlDecl button = forms::decl::Button(key.tag, key.caption);
    button.bounds = {(k % 4) * kButtonSize, (k / 4) * kButtonSize, (k % 4 + 1) * kButtonSize,
                     (k / 4 + 1) * kButtonSize};
    d.controls.push_back(button);
    ++k;
  }
  return d;
}

// The keypad never keeps the focus: the main window is active again and its
// control that had the focus has it again.
void ReturnFocusToMainWindow() {
  plat::Form* main = plat::Application::instance().mainForm();
  if (!main || !main->visible()) return;
  main->show();
  if (plat::Control* target = main->activeControl()) target->setFocus();
}

}  // namespace

const forms::FormDecl& TNUMBLOCK::Declaration() {
  static const forms::FormDecl d = MakeKeypadDeclaration();
  return d;
}

TNUMBLOCK::TNUMBLOCK(plat::Component* owner) : TEntryForm(owner, Declaration()) {
  for (const KeypadKey& key : kKeys) {
    if (auto* button = dynamic_cast<plat::Button*>(FindTag(key.tag))) {
      const int tag = key.tag;
      button->OnClick = [tag](plat::Component&) { KeypadButtonClicked(tag); };
    }
  }
  plat::MakeFloatingToolWindow(*this);
}

uint32_t KeypadKeyParameter(int tag) {
  // Bit 0 carries a repeat count of 1 and the scan code starts at bit 16: tag 13 has scan code 28,
  // so the result is 28 * 65536 + 1 = 1835009. A tag outside the table yields the count alone.
  for (const KeypadKey& key : kKeys)
    if (key.tag == tag) return 1u | (static_cast<uint32_t>(key.scan) << 16);
  return 1;
}

void KeypadButtonClicked(int tag) {
  plat::Form* main = plat::Application::instance().mainForm();
  plat::Control* target = main ? main->activeControl() : nullptr;
  if (!target) return;
  const uint32_t parameter = KeypadKeyParameter(tag);
  if (tag == kF1Tag) {
    plat::PostKeyDown(*target, plat::VK_F1, parameter);
  } else if (tag == kF2Tag) {
    plat::PostKeyDown(*target, plat::VK_F2, parameter);
  } else {
    plat::PostCharacter(*target, static_cast<char>(tag), parameter);
  }
  ReturnFocusToMainWindow();
}

void ShowKeypad(plat::Component* owner) {
  auto& s = keypadState();
  // An existing window is reused with the owner it was created with; the argument matters only
  // when the reference is empty.
  if (!s.window) s.window = new TNUMBLOCK(owner);
  // The keypad never takes the focus: the control that had it keeps it.
  s.window->show();
  ReturnFocusToMainWindow();
  s.shown = true;
}

void HideKeypad() {
  auto& s = keypadState();
  if (s.window) s.window->hide();
  s.shown = false;
}

void ToggleKeypad() {
  if (keypadState().shown) {
    HideKeypad();
  } else {
    ShowKeypad(plat::Application::instance().mainForm());
  }
}

bool KeypadShown() {
  return keypadState().shown;
}

TNUMBLOCK* keypad() {
  return keypadState().window.get();
}

void FreeKeypad() {
  delete keypadState().window.get();
  keypadState() = KeypadState{};
}

}  // namespace documents
