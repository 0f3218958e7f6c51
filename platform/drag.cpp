/*
 * Keeps the process's one drag in a static that the functions here share. RouteDragMouse turns
 * mouse events into dragOver while the button is held and dragDrop on release; both return false
 * without a live source. A drop, a refusal and a cancel all finish in End.
 */
#include "platform/drag.h"

#include <QApplication>
#include <QWidget>

namespace plat {

namespace {
struct DragState {
  Ref<Control> source;
  bool active = false;
};
DragState& State() {
  static DragState s;
  return s;
}
void End(Control* target, Point at) {
  DragState& s = State();
  Ref<Control> source = s.source;
  // Cleared before the source hears of the end, so that a drag begun inside onEndDrag is not wiped
  // out.
  s = DragState{};
  if (source) source->onEndDrag(target, at);
}
}  // namespace

void beginDrag(Control& source) {
  State().source = &source;
  State().active = true;
}

bool dragging() {
  return State().active && State().source;
}

Control* dragSource() {
  return dragging() ? State().source.get() : nullptr;
}

bool dragOver(Control& target, Point at) {
  if (!dragging()) return false;
  bool accept = false;
  target.onDragOver(dragSource(), at, accept);
  target.setCursorShape(accept ? CursorShape::Drag : CursorShape::No);
  return accept;
}

bool dragDrop(Control& target, Point at) {
  if (!dragging()) return false;
  Ref<Control> t(&target);
  const bool accept = dragOver(target, at);
  if (accept && t) target.onDragDrop(dragSource(), at);
  target.setCursorShape(CursorShape::Default);
  // A refused drop gives the source a null target, just as cancelDrag does.
  End(accept ? t.get() : nullptr, at);
  return accept;
}

void cancelDrag() {
  if (State().active) End(nullptr, {});
}

bool RouteDragMouse(bool release, Point screen) {
  if (!dragging()) return false;
  QWidget* w = QApplication::widgetAt(screen.x, screen.y);
  Control* target = w ? Control::owningControl(w) : nullptr;
  if (!target) {
    if (release) cancelDrag();
    return true;
  }
  const Point at = target->screenToClient(screen);
  if (release)
    dragDrop(*target, at);
  else
    dragOver(*target, at);
  return true;
}

}  // namespace plat
