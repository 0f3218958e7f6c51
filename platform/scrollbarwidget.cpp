#include "platform/scrollbarwidget.h"

#include <QStyleOptionSlider>

namespace plat {

namespace {
// Pixels beside the thumb that a style may paint as part of it (Fusion's
// outline reaches one beyond).
constexpr int kThumbOutline = 3;
}  // namespace

ScrollBarWidget::ScrollBarWidget(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

QRect ScrollBarWidget::partRect(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

QRect ScrollBarWidget::thumbBand() const {
  const QRect thumb = partRect(QStyle::SC_ScrollBarSlider);
  if (thumb.isEmpty()) return {};
  if (orientation() == Qt::Vertical)
    return QRect(0, thumb.top() - kThumbOutline, width(), thumb.height() + 2 * kThumbOutline);
  return QRect(thumb.left() - kThumbOutline, 0, thumb.width() + 2 * kThumbOutline, height());
}

void ScrollBarWidget::sliderChange(SliderChange change) {
  // Range, steps and orientation change the whole bar; so does a value
  // before the bar was painted with a thumb, and one the mouse moves: the
  // style shows the press on more than the part pressed.
  if (change != SliderValueChange || paintedThumb_.isEmpty() || pressed_)
    return QScrollBar::sliderChange(change);
  update(paintedThumb_);
  update(thumbBand());
  if ((paintedValue_ == minimum()) != (value() == minimum())) update(partRect(QStyle::SC_ScrollBarSubLine));
  if ((paintedValue_ == maximum()) != (value() == maximum())) update(partRect(QStyle::SC_ScrollBarAddLine));
}

void ScrollBarWidget::mousePressEvent(QMouseEvent* e) {
  pressed_ = true;
  QScrollBar::mousePressEvent(e);
}

void ScrollBarWidget::mouseReleaseEvent(QMouseEvent* e) {
  QScrollBar::mouseReleaseEvent(e);
  pressed_ = false;
  update();  // Qt repaints only the part that was pressed
}

void ScrollBarWidget::paintEvent(QPaintEvent* e) {
  QScrollBar::paintEvent(e);
  paintedThumb_ = thumbBand();
  paintedValue_ = value();
}

}  // namespace plat
