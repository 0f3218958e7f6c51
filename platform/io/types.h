#pragma once
// Basic vocabulary of the window layer: geometry, key codes, input events,
// messages and modal results. Free of Qt so that every subsystem can use it.

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/io/codepage.h"
#include "platform/io/modalresult.h"

namespace plat {

struct Point {
  int x = 0, y = 0;
  [[nodiscard]] bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  [[nodiscard]] bool empty() const { return right <= left || bottom <= top; }
  [[nodiscard]] bool contains(Point p) const {
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }
  [[nodiscard]] bool intersects(const Rect& r) const {
    return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
  }
  // The part both cover (empty() when they do not meet).
  Rect intersected(const Rect& r) const {
    return {std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
            std::min(bottom, r.bottom)};
  }
  [[nodiscard]] bool operator==(const Rect&) const = default;
};

// Shift state bits as the window system reports them to key handlers.
using ShiftState = uint8_t;
inline constexpr ShiftState kShift = 2;
inline constexpr ShiftState kCtrl = 4;
inline constexpr ShiftState kAlt = 8;

// Virtual key codes ('0'..'9' and 'A'..'Z' are their ASCII codes).
enum : uint16_t {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_CANCEL = 0x03,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_CLEAR = 0x0C,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_PRINT = 0x2A,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_HELP = 0x2F,
  VK_NUMPAD0 = 0x60,
  VK_NUMPAD9 = 0x69,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_F2,
  VK_F3,
  VK_F4,
  VK_F5,
  VK_F6,
  VK_F7,
  VK_F8,
  VK_F9,
  VK_F10,
  VK_F11,
  VK_F12 = 0x7B,
  VK_NUMLOCK = 0x90,
  VK_SCROLL = 0x91,
  VK_OEM_1 = 0xBA,  // ü on the German layout
  VK_OEM_PLUS = 0xBB,
  VK_OEM_COMMA = 0xBC,
  VK_OEM_MINUS = 0xBD,
  VK_OEM_PERIOD = 0xBE,
  VK_OEM_2 = 0xBF,
  VK_OEM_3 = 0xC0,
  VK_OEM_4 = 0xDB,
  VK_OEM_5 = 0xDC,
  VK_OEM_6 = 0xDD,
  VK_OEM_7 = 0xDE,
  VK_OEM_8 = 0xDF,
  VK_OEM_102 = 0xE2,
};

// A key press or release as the control sees it.
struct KeyEvent {
  uint16_t vk = 0;
  ShiftState shift = 0;
  bool autoRepeat = false;
  bool keypad = false;  // the key lies on the numeric keypad
  bool sysKey = false;  // Alt held, or F10: the window system's "system key"
  bool handled = false;
};

// A typed character in the window code page; scanCode is 0x53 for the
// decimal key of the numeric keypad, else 0.
struct CharEvent {
  char ch = 0;
  uint8_t scanCode = 0;
  bool handled = false;
};

enum class MouseButton { Left, Right, Middle };

struct MouseEvent {
  MouseButton button = MouseButton::Left;
  ShiftState shift = 0;
  Point pos;
  bool leftDown = false;  // state of the left button during the event
  bool rightDown = false;
};

// What a control wants to see of the keys a form would otherwise use for
// navigation (the window system's dialog codes).
using DialogCodes = uint8_t;
inline constexpr DialogCodes kWantArrows = 0x01;
inline constexpr DialogCodes kWantTab = 0x02;
inline constexpr DialogCodes kWantAllKeys = 0x04;
inline constexpr DialogCodes kWantChars = 0x80;

enum class CursorShape { Default, Arrow, IBeam, Wait, Cross, SizeWE, SizeNS, Hand, Drag, No };

}  // namespace plat
