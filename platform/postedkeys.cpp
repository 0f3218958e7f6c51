/*
 * Turns virtual keys and characters into Qt press and release pairs, queued on the target's
 * widget, and sets up a window that can send them without taking the focus. Both posting functions
 * end in Post, which does nothing for a control without a widget.
 */
#include "platform/postedkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/control.h"
#include "platform/form.h"
#include "platform/qtbridge.h"
#include "platform/io/types.h"

namespace plat {

namespace {

Qt::Key KeyOfCharacter(char c) {
  switch (c) {
    case '\r':
      return QtKeyFromVk(VK_RETURN);
    case 27:
      return QtKeyFromVk(VK_ESCAPE);
    case 8:
      return QtKeyFromVk(VK_BACK);
    default:
      // Printable ASCII characters share their Qt key codes.
      return static_cast<Qt::Key>(static_cast<unsigned char>(c));
  }
}

void Post(Control& target, Qt::Key key, const QString& text, uint32_t lParam) {
  QWidget* w = target.widget();
  if (!w) return;
  // Posted events bypass Qt's focus handling, so the proxy that would get real keys is looked up
  // here.
  if (QWidget* proxy = w->focusProxy()) w = proxy;
  // For example, 0x001C0001 gives scan code 0x1C.
  const quint32 scan = (lParam >> 16) & 0xFF;
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, scan, 0, 0, text));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, scan, 0, 0, text));
}

}  // namespace

void PostKeyDown(Control& target, uint16_t vk, uint32_t lParam) {
  Post(target, QtKeyFromVk(vk), QString(), lParam);
}

void PostCharacter(Control& target, char ansi, uint32_t lParam) {
  Post(target, KeyOfCharacter(ansi), QString(QChar::fromLatin1(ansi)), lParam);
}

void MakeFloatingToolWindow(Form& form) {
  QWidget* w = form.widget();
  if (!w) return;
  // Changing window flags hides a visible widget, so its state is noted first and restored at the
  // end.
  const bool shown = w->isVisible();
  w->setWindowFlag(Qt::Tool, true);
  w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  w->setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
  w->setAttribute(Qt::WA_ShowWithoutActivating, true);
  // Reaches only children that exist now; ones added later keep their own policy.
  for (QWidget* child : w->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
  if (shown) w->show();
}

}  // namespace plat
