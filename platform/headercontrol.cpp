/*
 * Draws column titles as a row of text cells with divider lines; the setters store new state and
 * invalidate, and paint lays everything out afresh from it.
 */
#include "platform/headercontrol.h"

#include "platform/canvas.h"

namespace plat {

HeaderControl::HeaderControl(Component* owner) : CustomControl(owner) {}

void HeaderControl::setSections(std::vector<Section> sections) {
  sections_ = std::move(sections);
  invalidate();
}

void HeaderControl::setOffset(int pixels) {
  if (pixels == offset_) return;
  offset_ = pixels;
  invalidate();
}

void HeaderControl::paint(Canvas& canvas, const Rect&) {
  const int bottom = clientRect().height() - 1;
  int x = -offset_;
  for (const auto& section : sections_) {
    canvas.textOut(x + 2, 1, section.text);
    x += section.width;
    // The divider takes the section's own last pixel column: offset 10 and width 50 put it at 39.
    canvas.moveTo(x - 1, 0);
    canvas.lineTo(x - 1, bottom);
  }
  canvas.moveTo(0, bottom);
  canvas.lineTo(clientRect().width(), bottom);
}

}  // namespace plat
