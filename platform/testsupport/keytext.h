#pragma once
// The key and the text a keyboard sends for a virtual key or a character,
// shared by the test input helpers.
#include <QString>
#include <Qt>

#include "platform/io/types.h"

namespace plat::testkit {

inline Qt::Key KeyForChar(char32_t u) {
  if (u >= 'a' && u <= 'z') return Qt::Key(Qt::Key_A + (u - 'a'));
  if (u >= 'A' && u <= 'Z') return Qt::Key(Qt::Key_A + (u - 'A'));
  if (u >= 0x20 && u <= 0xFF) return Qt::Key(QChar(char16_t(u)).toUpper().unicode());
  if (u == 0x20AC) return Qt::Key(u);  // the euro sign (AltGr+E) keys as itself
  return Qt::Key_unknown;
}

inline QString TextForKey(uint16_t vk, ShiftState shift) {
  if (vk >= 'A' && vk <= 'Z') {
    if (shift & (kCtrl | kAlt)) return QString(QChar(char16_t(vk + 32)));
    return QString(QChar(char16_t(shift & kShift ? vk : vk + 32)));
  }
  if (vk >= '0' && vk <= '9' && !(shift & (kShift | kCtrl))) return QString(QChar(char16_t(vk)));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return QString(QChar(char16_t('0' + vk - VK_NUMPAD0)));
  switch (vk) {
    case VK_SPACE:
      return " ";
    case VK_RETURN:
      return "\r";
    case VK_ESCAPE:
      return "\x1b";
    case VK_BACK:
      return "\b";
    case VK_TAB:
      return "\t";
    default:
      return QString();
  }
}

}  // namespace plat::testkit
