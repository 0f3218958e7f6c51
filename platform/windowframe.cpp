#include "platform/windowframe.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <optional>

#include "platform/application.h"
#include "platform/internal.h"

namespace plat {

namespace {

std::optional<WindowFrame>& AssumedFrame() {
  static std::optional<WindowFrame> frame;
  return frame;
}

std::optional<WindowFrame>& DrawnFrame() {
  static std::optional<WindowFrame> frame;
  return frame;
}

}  // namespace

WindowFrame FrameOfWindow(const QWidget& w) {
  // A frame set by a test is the one its window manager draws.
  if (DrawnFrame()) return *DrawnFrame();
  const QRect outer = w.frameGeometry(), inner = w.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

WindowFrame WindowManagerFrame() {
  // A test's window manager draws the frame set, not the window system's.
  if (AssumedFrame() && DrawnFrame() == AssumedFrame()) return *AssumedFrame();
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || (w->windowFlags() & Qt::Popup) == Qt::Popup) continue;
    if (w->frameGeometry() != w->geometry()) return FrameOfWindow(*w);
  }
  if (AssumedFrame()) return *AssumedFrame();
  const QString system = QGuiApplication::platformName();
  if (system == "offscreen" || system == "minimal") return {};
  return {4, 30, 4, 4};
}

void SetAssumedWindowFrame(const WindowFrame& frame) {
  if (frame == WindowFrame{})
    AssumedFrame().reset();
  else
    AssumedFrame() = frame;
  DrawnFrame() = AssumedFrame();
}

void SetDrawnWindowFrame(const WindowFrame& frame) {
  DrawnFrame() = frame;
}

Rect KeepFrameInside(const Rect& client, const WindowFrame& frame, const Rect& area) {
  const int width = std::max(0, std::min(client.width(), area.width() - frame.left - frame.right));
  const int height = std::max(0, std::min(client.height(), area.height() - frame.top - frame.bottom));
  // The outer window's corner, moved in: right and bottom first, so that
  // the left and top edges win where the window cannot fit at all.
  int left = client.left - frame.left, top = client.top - frame.top;
  left = std::max(area.left, std::min(left, area.right - (width + frame.left + frame.right)));
  top = std::max(area.top, std::min(top, area.bottom - (height + frame.top + frame.bottom)));
  return {left + frame.left, top + frame.top, left + frame.left + width, top + frame.top + height};
}

Rect PlaceAgainWithFrame(const Rect& client, const WindowFrame& placed, const WindowFrame& drawn,
                         const Rect& area) {
  Rect again = client;
  const bool atLeft = client.left - placed.left == area.left;
  const bool atTop = client.top - placed.top == area.top;
  const bool atRight = client.right + placed.right == area.right;
  const bool atBottom = client.bottom + placed.bottom == area.bottom;
  // A window against both edges of the area fills it again; against one,
  // it moves to it keeping its size.
  if (atLeft) again.left = area.left + drawn.left;
  if (atRight) again.right = area.right - drawn.right;
  if (atLeft && !atRight) again.right = again.left + client.width();
  if (atRight && !atLeft) again.left = again.right - client.width();
  if (atTop) again.top = area.top + drawn.top;
  if (atBottom) again.bottom = area.bottom - drawn.bottom;
  if (atTop && !atBottom) again.bottom = again.top + client.height();
  if (atBottom && !atTop) again.top = again.bottom - client.height();
  return KeepFrameInside(again, drawn, area);
}

int TitleBarWidth(const std::string& caption) {
  // The icon at the left, minimise, maximise and close at the right.
  constexpr int kIconAndButtons = 110;
  QFont bold = QApplication::font();
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(caption)) + kIconAndButtons;
}

Rect ScreenWorkArea() {
  const ScreenGeometry screen = Application::instance().screenGeometry();
  return screen.workArea.intersected({0, 0, screen.width, screen.height});
}

Rect AvailableClientArea() {
  const Rect area = ScreenWorkArea();
  return KeepFrameInside(area, WindowManagerFrame(), area);
}

}  // namespace plat
