#pragma once
// The scroll bar of our controls: Qt's own, but a move of its value repaints
// only where the thumb was and where it is now (and an arrow whose end the
// thumb reaches or leaves, which a style may show dimmed). The rest of the
// bar looks the same at every value, and painting all of a tall bar on
// every move costs more than a page of cells: the raster engine hands the
// fills of a bar's full length to worker threads.

#include <QRect>
#include <QScrollBar>
#include <QStyle>

namespace plat {

class ScrollBarWidget : public QScrollBar {
 public:
  explicit ScrollBarWidget(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void sliderChange(SliderChange change) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  QRect partRect(QStyle::SubControl part) const;
  // The band across the bar that the thumb covers now, with the outline a
  // style draws around it.
  QRect thumbBand() const;

  // As last painted: the thumb's band and the value.
  QRect paintedThumb_;
  int paintedValue_ = 0;
  bool pressed_ = false;  // a mouse button holds the bar
};

}  // namespace plat
