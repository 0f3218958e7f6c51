/*
 * Paints a two-colour percentage bar. SetPercent clamps the value, caches its text and asks for a
 * repaint; paint then derives everything else from the cached pair and the public colour fields.
 */
#include "forms/widmeter.h"

#include "forms/widsupport.h"
#include "platform/canvas.h"

namespace forms {

TWidCustomMeter::TWidCustomMeter(plat::Component* owner) : TWidBase(owner) {
  // paint fills the whole client area itself, so erasing it beforehand would be wasted work.
  setEraseBackground(false);
  setBounds(0, 0, 265, 24);
}

void TWidCustomMeter::SetPercent(int percent) {
  uint8_t p = ClampMeterPercent(percent);
  // An unchanged percentage causes no repaint, so callers may report progress as often as they
  // like.
  if (p == percent_) return;
  percent_ = p;
  text_ = MeterPercentText(p);
  invalidate();
}

void TWidCustomMeter::paint(plat::Canvas& canvas, const plat::Rect& clip) {
  plat::Rect r = clientRect();
  bool horizontal = Orientation == TMeterOrientation::moHorizontal;
  // Integer division rounds down: 50 percent of a width of 265 is 132 pixels. The unused part
  // takes the remainder, so the two rectangles meet without a gap; a vertical meter fills from the
  // bottom.
  int used = percent_ * (horizontal ? r.width() : r.height()) / 100;
  plat::Rect usedRect = horizontal ? plat::Rect{r.left, r.top, r.left + used, r.bottom}
                                   : plat::Rect{r.left, r.bottom - used, r.right, r.bottom};
  plat::Rect rest = horizontal ? plat::Rect{r.left + used, r.top, r.right, r.bottom}
                               : plat::Rect{r.left, r.top, r.right, r.bottom - used};
  canvas.brush().color = UnusedColor;
  canvas.fillRect(rest);
  canvas.brush().color = UsedColor;
  canvas.fillRect(usedRect);
  canvas.pen().color = UsedShadow;
  canvas.moveTo(usedRect.left, usedRect.bottom - 1);
  canvas.lineTo(usedRect.right, usedRect.bottom - 1);
  canvas.pen().color = UnusedShadow;
  canvas.moveTo(rest.left, rest.top);
  canvas.lineTo(rest.right, rest.top);
  canvas.pen().color = DividerColor;
  if (horizontal) {
    canvas.moveTo(usedRect.right, r.top);
    canvas.lineTo(usedRect.right, r.bottom);
  } else {
    canvas.moveTo(r.left, usedRect.top);
    canvas.lineTo(r.right, usedRect.top);
  }
  if (ShowPercent) {
    canvas.setTransparentText(true);
    canvas.font().setColor(plat::clBlack);
    int w = canvas.textWidth(text_), h = canvas.textHeight(text_);
    canvas.textOut(r.left + (r.width() - w) / 2, r.top + (r.height() - h) / 2, text_);
  }
}

}  // namespace forms
