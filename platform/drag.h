#pragma once
// In-process drag and drop between the program's own controls: a control
// starts a drag on a mouse press; while the button is held, the control
// under the mouse is asked whether it takes the drag, and releasing the
// button drops it there. Tests drive drags with dragOver and dragDrop.

#include "platform/control.h"

namespace plat {

void beginDrag(Control& source);
[[nodiscard]] bool dragging();
Control* dragSource();
// The drag passes over a control at a client point; true when it accepts.
bool dragOver(Control& target, Point at);
// Drops on a control that accepts and ends the drag; true when dropped.
bool dragDrop(Control& target, Point at);
// Ends a drag without a drop.
void cancelDrag();

// Inside the platform: the mouse while a drag is on (screen coordinates);
// true when the event belonged to the drag.
[[nodiscard]] bool RouteDragMouse(bool release, Point screen);

}  // namespace plat
