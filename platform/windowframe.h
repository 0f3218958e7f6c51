#pragma once
// The frame the window manager puts around a top-level window's client
// area, its title bar included. Forms are placed by their client area; what
// must stay on the screen is the window with this frame.

#include <string>

#include "platform/io/types.h"

namespace plat {

struct WindowFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
  [[nodiscard]] bool operator==(const WindowFrame&) const = default;
};

// The frame of a shown window that has one; before there is such a window,
// the assumed frame.
WindowFrame WindowManagerFrame();
// What is assumed before a window shows its frame: a frame as window
// managers commonly draw it under a window system, none offscreen. Tests
// set it to place forms as a window manager would: the frame set is then
// the one every window has; an empty frame gives the windows their own back.
void SetAssumedWindowFrame(const WindowFrame& frame);
// For tests: the frame the window manager draws once a window shows, where it
// is not the one assumed (set after SetAssumedWindowFrame, which resets it).
void SetDrawnWindowFrame(const WindowFrame& frame);

// The client rectangle a top-level window takes so that the window with
// its frame lies inside `area`: made smaller where it is larger than the
// area, then moved in (a window that is wider or taller than the area even
// with no client at all keeps its top left corner on it).
Rect KeepFrameInside(const Rect& client, const WindowFrame& frame, const Rect& area);
// The client rectangle of a window placed inside `area` with the frame
// `placed` once the window manager draws `drawn` instead: each edge of the
// window that lay against the area's stays against it with the drawn frame
// (no gap, nothing past it); the window stays inside the area.
Rect PlaceAgainWithFrame(const Rect& client, const WindowFrame& placed, const WindowFrame& drawn,
                         const Rect& area);

// The width a window needs for its caption (UTF-8) to stand whole in the
// window manager's title bar: the caption in a bold font beside the
// window's icon and its buttons.
int TitleBarWidth(const std::string& caption);

// The part of the screen that windows may take (the task bar's not), never
// more than the screen.
Rect ScreenWorkArea();
// The largest client rectangle a top-level window can have on the screen:
// the screen's work area less the window manager's frame.
Rect AvailableClientArea();

}  // namespace plat
