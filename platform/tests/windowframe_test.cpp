// Top-level windows open with their whole frame, title bar included, inside
// the screen's work area: moved in, and made smaller where they are larger.
#include "platform/windowframe.h"

#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/form.h"
#include "platform/testsupport/harness.h"

namespace plat {
namespace {

// A 1280 x 1024 screen with the work area given.
void UseScreen(const Rect& workArea) {
  ScreenInfo screen;
  screen.width = 1280;
  screen.height = 1024;
  screen.workArea = workArea;
  Application::instance().setScreenOverride(screen);
}

TEST(WindowFrame, AWindowIsKeptWithItsFrameInsideTheArea) {
  constexpr WindowFrame frame{1, 20, 1, 1};
  constexpr Rect screen{0, 0, 1280, 1024};
  const struct {
    const char* what;
    Rect area, client, kept;
  } cases[] = {
      {"inside already", screen, {100, 100, 740, 580}, {100, 100, 740, 580}},
      {"client at the corner: the title bar comes down", screen, {0, 0, 576, 997}, {1, 20, 577, 1017}},
      {"as large as the screen: smaller", screen, {1, 20, 1281, 1044}, {1, 20, 1279, 1023}},
      {"past the right and the bottom: moved back", screen, {1000, 950, 1400, 1050}, {879, 923, 1279, 1023}},
      {"a task bar at the top", {0, 30, 1280, 1024}, {0, 0, 640, 480}, {1, 50, 641, 530}},
      {"wider and taller than the area", {0, 0, 640, 480}, {-50, -50, 1000, 1000}, {1, 20, 639, 479}},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepFrameInside(c.client, frame, c.area), c.kept) << c.what;
}

// A form placed with its client area at the screen's corner and as large as
// the screen shows with its frame on the screen, under whatever frame the
// window manager draws.
TEST(WindowFrame, AFormShowsWithItsFrameOnTheScreen) {
  UseScreen({0, 0, 1280, 1000});
  for (const WindowFrame frame : {WindowFrame{2, 20, 2, 2}, WindowFrame{4, 34, 4, 4}}) {
    SetAssumedWindowFrame(frame);
    Form form(nullptr);
    form.setBounds(0, 0, 1280, 1024);
    form.show();
    ui::pump();
    EXPECT_EQ(form.bounds(), (Rect{frame.left, frame.top, 1280 - frame.right, 1000 - frame.bottom}))
        << frame.top;
    EXPECT_EQ(AvailableClientArea(), form.bounds());
    form.hide();
  }
  SetAssumedWindowFrame({});
  Application::instance().setScreenOverride(ScreenInfo{});
}

// The window manager draws another frame than the one the form was placed
// with: the form is placed again so that the edges that lay against the
// work area's stay against it, with no gap above a smaller title bar; where
// the frame is the one expected, nothing moves; once seen, the frame moves
// the window no more.
TEST(WindowFrame, AFormIsPlacedAgainWithTheFrameDrawn) {
  UseScreen({0, 40, 1280, 1000});
  constexpr WindowFrame expected{4, 30, 4, 4}, smaller{2, 20, 2, 2};
  const struct {
    const char* what;
    WindowFrame drawn;
    Rect asked, shown;
  } cases[] = {
      {"at the top left, a smaller title bar", smaller, {0, 40, 640, 480}, {2, 60, 642, 500}},
      {"filling the area, a smaller title bar", smaller, {0, 0, 1280, 1024}, {2, 60, 1278, 998}},
      {"at the bottom right, a smaller frame", smaller, {700, 600, 1300, 1100}, {678, 498, 1278, 998}},
      {"in the middle, a smaller title bar", smaller, {200, 300, 600, 500}, {200, 300, 600, 500}},
      {"at the top left, the frame expected", expected, {0, 40, 640, 480}, {4, 70, 644, 510}},
      {"in the middle, the frame expected", expected, {200, 300, 600, 500}, {200, 300, 600, 500}},
  };
  for (const auto& c : cases) {
    SetAssumedWindowFrame(expected);
    SetDrawnWindowFrame(c.drawn);
    Form form(nullptr);
    form.setBounds(c.asked);
    form.show();
    ui::pump();
    EXPECT_EQ(form.bounds(), c.shown) << c.what;
    // Moved up partly off the work area afterwards, by the user: it stays.
    const Rect moved{c.shown.left, c.shown.top - 30, c.shown.right, c.shown.bottom - 30};
    form.setBounds(moved);
    ui::pump();
    EXPECT_EQ(form.bounds(), moved) << c.what;
    form.hide();
  }
  SetAssumedWindowFrame({});
  Application::instance().setScreenOverride(ScreenInfo{});
}

}  // namespace
}  // namespace plat
