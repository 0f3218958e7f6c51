#pragma once
// A screen as a user has it, with a window manager that draws a frame and a
// title bar around every window: what a test sets up to see that windows
// open with their whole frame on the screen.

#include <string>

#include "platform/application.h"
#include "platform/control.h"
#include "platform/windowframe.h"

namespace apps::testing {

// A screen (1280 x 1024 unless told) whose window manager draws a 20-pixel
// title bar and two-pixel borders, for the scope's life (offscreen windows
// have borders of two pixels of their own, which the window system keeps on
// the screen).
class ScreenWithFrames {
 public:
  static constexpr plat::WindowFrame kFrame{2, 20, 2, 2};

  explicit ScreenWithFrames(int width = 1280, int height = 1024) : area_{0, 0, width, height} {
    plat::ScreenInfo screen;
    screen.width = width;
    screen.height = height;
    screen.workArea = area_;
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
  std::string FrameOffScreen(const plat::Control& window) const {
    const plat::Rect r = window.bounds();
    const plat::Rect outer{r.left - kFrame.left, r.top - kFrame.top, r.right + kFrame.right,
                           r.bottom + kFrame.bottom};
    if (outer.left >= area_.left && outer.top >= area_.top && outer.right <= area_.right &&
        outer.bottom <= area_.bottom)
      return "";
    return "frame at " + std::to_string(outer.left) + "," + std::to_string(outer.top) + " to " +
           std::to_string(outer.right) + "," + std::to_string(outer.bottom);
  }

 private:
  plat::Rect area_;
};

}  // namespace apps::testing
