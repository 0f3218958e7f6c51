// Qt keys to the window system's virtual keys and typed characters.
#include <array>
#include <utility>

#include "platform/io/codepage.h"
#include "platform/qtbridge.h"

namespace plat {
namespace {

struct KeyPair {
  // An int, because Qt's codes for keys such as Escape do not fit in 16 bits.
  int qt;
  uint16_t vk;
};

// Keys whose meaning does not depend on the keypad.
constexpr std::array<KeyPair, 36> kFixedKeys = {{
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_PRINT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Udiaeresis, VK_OEM_1},
    {Qt::Key_Odiaeresis, VK_OEM_3},
    {Qt::Key_Adiaeresis, VK_OEM_7},
    {Qt::Key_ssharp, VK_OEM_4},
    {Qt::Key_NumberSign, VK_OEM_2},
    {Qt::Key_AsciiCircum, VK_OEM_5},
    {Qt::Key_Dead_Acute, VK_OEM_6},
    {Qt::Key_Dead_Circumflex, VK_OEM_5},
}};

// Symbols of the main block, as Qt reports them with or without Shift, to
// the key of the German layout that types them.
constexpr std::array<KeyPair, 24> kSymbolKeys = {{
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Asterisk, VK_OEM_PLUS},
    {Qt::Key_AsciiTilde, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Semicolon, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Colon, VK_OEM_PERIOD},
    {Qt::Key_Apostrophe, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_4},
    {Qt::Key_Less, VK_OEM_102},
    {Qt::Key_Greater, VK_OEM_102},
    {Qt::Key_Bar, VK_OEM_102},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_QuoteDbl, '2'},
    {Qt::Key_section, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_Ampersand, '6'},
    {Qt::Key_Slash, '7'},
    {Qt::Key_ParenLeft, '8'},
    {Qt::Key_ParenRight, '9'},
    {Qt::Key_Equal, '0'},
}};

// The keypad's own code for a key, or 0 to let VkOf go on with the general tables, as for Enter or
// the arrows. Key_7 gives 0x60 + 7 = 0x67.
uint16_t KeypadVk(int key) {
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint16_t(VK_NUMPAD0 + (key - Qt::Key_0));
  switch (key) {
    case Qt::Key_Asterisk:
      return VK_MULTIPLY;
    case Qt::Key_Plus:
      return VK_ADD;
    case Qt::Key_Minus:
      return VK_SUBTRACT;
    case Qt::Key_Slash:
      return VK_DIVIDE;
    // Which of the two Qt reports depends on the keyboard layout; both are the same key.
    case Qt::Key_Period:
    case Qt::Key_Comma:
      return VK_DECIMAL;
    default:
      return 0;
  }
}

// Tries the keypad first, since digits and operators there have codes of their own, then the
// ranges that map by offset, then the tables.
uint16_t VkOf(int key, bool keypad) {
  if (keypad) {
    if (uint16_t vk = KeypadVk(key)) return vk;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint16_t('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint16_t('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return uint16_t(VK_F1 + (key - Qt::Key_F1));
  // Both tables must be searched before the catch-all below: Key_Udiaeresis (0xDC) lies in its
  // range and would come out as VK_OEM_8.
  for (const auto& p : kFixedKeys)
    if (p.qt == key) return p.vk;
  for (const auto& p : kSymbolKeys)
    if (p.qt == key) return p.vk;
  // Any other printable key: the last of the keys the layouts use freely.
  if (key >= 0x20 && key <= 0xFF) return VK_OEM_8;
  // No counterpart, as for the Meta key.
  return 0;
}

}  // namespace

// Only these three modifiers survive; Meta and the keypad flag are dropped, so QtFromShift cannot
// bring them back.
ShiftState ShiftFromQt(Qt::KeyboardModifiers m) {
  ShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= kShift;
  if (m & Qt::ControlModifier) s |= kCtrl;
  if (m & Qt::AltModifier) s |= kAlt;
  return s;
}

Qt::KeyboardModifiers QtFromShift(ShiftState s) {
  Qt::KeyboardModifiers m;
  if (s & kShift) m |= Qt::ShiftModifier;
  if (s & kCtrl) m |= Qt::ControlModifier;
  if (s & kAlt) m |= Qt::AltModifier;
  return m;
}

KeyEvent KeyEventFromQt(const QKeyEvent& e) {
  KeyEvent k;
  // Needed before VkOf, which picks the keypad codes by it.
  k.keypad = e.modifiers() & Qt::KeypadModifier;
  k.vk = VkOf(e.key(), k.keypad);
  k.shift = ShiftFromQt(e.modifiers());
  // The modifier keys themselves report their own state as Windows does.
  if (e.type() == QEvent::KeyPress) {
    if (k.vk == VK_SHIFT) k.shift |= kShift;
    if (k.vk == VK_CONTROL) k.shift |= kCtrl;
    // AltGr also maps to VK_MENU, so pressing it sets the Alt bit too.
    if (k.vk == VK_MENU) k.shift |= kAlt;
  }
  k.autoRepeat = e.isAutoRepeat();
  // Comes after the bits added above, so that pressing Alt alone already counts. Ctrl with Alt is
  // how AltGr shows up and does not count, but F10 does with any modifiers.
  k.sysKey = ((k.shift & kAlt) && !(k.shift & kCtrl)) || k.vk == VK_F10;
  return k;
}

// The characters a key press types, in the window code page; empty when it types none. Control
// characters are settled by key code first, and only the rest comes from Qt's text.
AnsiString CharsFromQt(const QKeyEvent& e) {
  const ShiftState shift = ShiftFromQt(e.modifiers());
  const int key = e.key();
  // Ctrl together with Alt is not taken as Ctrl, so characters typed with AltGr, such as @ on the
  // German layout, still reach the text below.
  const bool ctrl = (shift & kCtrl) && !(shift & kAlt);
  // Ctrl+A to Ctrl+Z give 1 to 26, with or without Shift: Ctrl+C is 2 + 1 = 3.
  if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z) return AnsiString(1, char(key - Qt::Key_A + 1));
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ctrl ? "\n" : "\r";
    case Qt::Key_Backspace:
      return ctrl ? "\x7F" : "\b";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Tests both bits rather than ctrl, which is false while Alt is held.
      return shift & (kCtrl | kAlt) ? "" : "\t";
    case Qt::Key_Escape:
      return "\x1B";
    case Qt::Key_Delete:
      return "";
    default:
      break;
  }
  if (ctrl) return "";  // Ctrl with anything else types nothing
  AnsiString out;
  // Decoded to whole code points, so a surrogate pair counts as one character. Those that
  // Windows-1252 lacks are left out without notice.
  for (char32_t u : e.text().toUcs4()) {
    if (u < 0x20 || u == 0x7F) continue;
    if (auto c = UnicodeToCp1252(u)) out += char(*c);
  }
  return out;
}

// Not an exact inverse of VkOf: VK_NUMPAD7 and '7' both give Key_7, and a key with several symbols
// gives just one, so VK_OEM_PLUS is Key_Plus, never Key_Asterisk.
Qt::Key QtKeyFromVk(uint16_t vk) {
  if (vk >= 'A' && vk <= 'Z') return Qt::Key(Qt::Key_A + (vk - 'A'));
  if (vk >= '0' && vk <= '9') return Qt::Key(Qt::Key_0 + (vk - '0'));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key(Qt::Key_0 + (vk - VK_NUMPAD0));
  // Up to F24 (0x70 + 23 = 0x87), the same span as in VkOf.
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key(Qt::Key_F1 + (vk - VK_F1));
  switch (vk) {
    case VK_MULTIPLY:
      return Qt::Key_Asterisk;
    case VK_ADD:
      return Qt::Key_Plus;
    case VK_SUBTRACT:
      return Qt::Key_Minus;
    case VK_DIVIDE:
      return Qt::Key_Slash;
    case VK_DECIMAL:
      return Qt::Key_Comma;
    case VK_OEM_PLUS:
      return Qt::Key_Plus;
    case VK_OEM_COMMA:
      return Qt::Key_Comma;
    case VK_OEM_MINUS:
      return Qt::Key_Minus;
    case VK_OEM_PERIOD:
      return Qt::Key_Period;
    case VK_OEM_102:
      return Qt::Key_Less;
    default:
      break;
  }
  // The first match wins, so the table's order matters: VK_TAB gives Key_Tab rather than
  // Key_Backtab, and VK_MENU gives Key_Alt rather than Key_AltGr.
  for (const auto& p : kFixedKeys)
    if (p.vk == vk) return Qt::Key(p.qt);
  return Qt::Key_unknown;
}

}  // namespace plat
