#pragma once
// The frame the window manager puts around a top-level window's client
// area, its title bar included. Forms are placed by their client area; what
// must stay on the screen is the window with this frame.

namespace plat {

struct WindowFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const WindowFrame&) const = default;
};

// The frame of a shown window that has one; before there is such a window,
// the assumed frame.
WindowFrame WindowManagerFrame();
// What is assumed before a window shows its frame: a frame as window
// managers commonly draw it under a window system, none offscreen. Tests
// set it to place forms as a window manager would.
void SetAssumedWindowFrame(const WindowFrame& frame);

}  // namespace plat
