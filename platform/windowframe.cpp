#include "platform/windowframe.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <optional>

namespace plat {

namespace {

std::optional<WindowFrame>& AssumedFrame() {
  static std::optional<WindowFrame> frame;
  return frame;
}

}  // namespace

WindowFrame WindowManagerFrame() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || (w->windowFlags() & Qt::Popup) == Qt::Popup) continue;
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    if (outer == inner) continue;
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
  }
  if (AssumedFrame()) return *AssumedFrame();
  const QString system = QGuiApplication::platformName();
  if (system == "offscreen" || system == "minimal") return {};
  return {4, 30, 4, 4};
}

void SetAssumedWindowFrame(const WindowFrame& frame) {
  AssumedFrame() = frame;
}

}  // namespace plat
