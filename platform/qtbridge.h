#pragma once
// Inside the platform layer (and its test support) only: conversions
// between our vocabulary and Qt's.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QRect>
#include <QString>

#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/qtstring.h"
#include "platform/io/types.h"

namespace plat {

struct Image::Impl {
  QImage image;
};

inline QImage& QImageOf(Image& i) {
  return i.impl().image;
}
inline const QImage& QImageOf(const Image& i) {
  return i.impl().image;
}

QColor ToQColor(Color c);
Color FromQColor(const QColor& c);

QFont ToQFont(const Font& f);

// A font as Qt draws and measures it. The last fonts asked for are kept:
// painting and measuring the character screen ask for the same few fonts
// for every run. The entry stays valid until other fonts push it out.
struct QtFont {
  Font font;
  QFont qfont;
  QFontMetrics metrics;
};
const QtFont& QtFontOf(const Font& f);

inline QRect ToQRect(const Rect& r) {
  return QRect(r.left, r.top, r.width(), r.height());
}
inline Rect FromQRect(const QRect& r) {
  return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

ShiftState ShiftFromQt(Qt::KeyboardModifiers m);
Qt::KeyboardModifiers QtFromShift(ShiftState s);

// A key event as the window system would report it; vk 0 for keys without
// a virtual key.
KeyEvent KeyEventFromQt(const QKeyEvent& e);
// The characters a key press types, in 1252 (control characters included:
// Enter 13, Backspace 8, Tab 9, Escape 27, Ctrl+letter 1..26).
AnsiString CharsFromQt(const QKeyEvent& e);
// For synthesized input: the Qt key and text of a virtual key.
Qt::Key QtKeyFromVk(uint16_t vk);

}  // namespace plat
