#pragma once
// A screen as a user has it, with a window manager that draws a frame and a
// title bar around every window: what a test sets up to see that windows
// open with their whole frame on the screen.

#include <string>

#include "platform/application.h"
#include "platform/control.h"
#include "platform/windowframe.h"

namespace apps::testing {

// A 1280 x 1024 screen whose window manager draws a 20-pixel title bar and
// two-pixel borders, for the scope's life (offscreen windows have borders of
// two pixels of their own, which the window system keeps on the screen).
class ScreenWithFrames {
 public:
  static constexpr plat::WindowFrame kFrame{2, 20, 2, 2};
  static constexpr plat::Rect kArea{0, 0, 1280, 1024};

  ScreenWithFrames() {
    plat::ScreenInfo screen;
    screen.width = kArea.right;
    screen.height = kArea.bottom;
    screen.workArea = kArea;
    plat::Application::instance().setScreenOverride(screen);
    plat::SetAssumedWindowFrame(kFrame);
  }
  ~ScreenWithFrames() {
    plat::SetAssumedWindowFrame({});
    plat::Application::instance().setScreenOverride(plat::ScreenInfo{});
  }
  ScreenWithFrames(const ScreenWithFrames&) = delete;
  ScreenWithFrames& operator=(const ScreenWithFrames&) = delete;

  // "" when the window with its frame lies on the screen, else where it is.
  static std::string FrameOffScreen(const plat::Control& window) {
    const plat::Rect r = window.bounds();
    const plat::Rect outer{r.left - kFrame.left, r.top - kFrame.top, r.right + kFrame.right,
                           r.bottom + kFrame.bottom};
    if (outer.left >= kArea.left && outer.top >= kArea.top && outer.right <= kArea.right &&
        outer.bottom <= kArea.bottom)
      return "";
    return "frame at " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " to " +
           std::to_string(outer.right) + "," + std::to_string(outer.bottom);
  }
};

}  // namespace apps::testing
