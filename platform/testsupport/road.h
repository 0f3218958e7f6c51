#pragma once
// A user at the keyboard and the mouse: keys go where the window system
// sends them (the open menu, else the focused widget of the active window),
// clicks to what a user sees and points at, and nothing else reaches the
// program. No hooks answer its dialogs: message boxes, file choosers and
// modal forms open as windows and are answered by the same keys and clicks.
//
//   plat::road::Walk walk;
//   walk.act("F3", [] { plat::road::Key(plat::VK_F3); })
//       .until("the address list", [] { return plat::road::ActiveTitle() == "Liste Adressen"; })
//       .act("Return", [] { plat::road::Key(plat::VK_RETURN); });
//   EXPECT_TRUE(walk.run());
//
// A step that opens a modal window stays inside its run until it closes;
// the walk goes on inside that run, so later steps answer the window. The
// next step waits while the program still handles a step's input in the
// same windows (its handler pumping messages), as a user's next key comes
// after the program has dealt with the last.
// ROAD_TRACE=1 in the environment prints each step as it runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/types.h"

namespace plat {
class Control;
class Image;
}

namespace plat::road {

class Walk {
 public:
  Walk();
  ~Walk();
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;

  // A step of input (keys, clicks); what it opens goes on under the walk.
  Walk& act(std::string what, std::function<void()> input);
  // Waits until `ready` holds, then goes on; the walk fails when it does not
  // within the step's patience.
  Walk& until(std::string what, std::function<bool()> ready);
  // Checks what the screen shows at this point (gtest assertions inside).
  Walk& check(std::function<void()> look);
  // Runs the steps in order. False, with a test failure naming the step,
  // when a step waited in vain; windows left open are then closed.
  bool run(int patienceMs = 5000);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// A key press and release; Shift, Ctrl and Alt as the shift state says.
void Key(uint16_t vk, ShiftState shift = 0);
// Types the characters (UTF-8), one key each.
void Type(const std::string& text);
// Clicks the button, check box or menu-bar entry whose caption (without
// the accelerator's "&") is `caption` in the active window or open menu;
// its window is activated first, as a click into it does. False when the
// window shows no such thing (a button whose middle lies outside the
// window or in a part of it scrolled away is not shown).
bool Click(const std::string& caption);
// Clicks the entry of the active window's list that holds `text`; false
// when no list shows one.
bool ClickListEntry(const std::string& text);
// Clicks the control of a dialog of Qt's own (the printer set-up) that is
// named so in the active window, at its middle, as a user points at what
// its label says; false when the window shows none.
bool ClickNamed(const std::string& objectName);
// Clicks one of our controls at `at` (its middle when omitted), activating
// its window first.
void ClickControl(Control& c);
void ClickControl(Control& c, Point at);
// Scrolls a form larger than its window to the far corner (right and
// bottom) by clicks into its scroll bars' page areas; false when the
// window shows no scroll bar or a bar does not reach its end.
bool ScrollToFarCorner(Control& window);
// Scrolls the form that holds the control by dragging its scroll bars'
// sliders until the control shows whole in the visible part of the client
// area; false when no position of the bars shows it whole (a control the
// scrolled view does not reach, or larger than the visible part).
bool ScrollIntoView(Control& c);
// The same for a part of the control (in its own coordinates).
bool ScrollIntoView(Control& c, const Rect& part);
// Clicks the control at its middle as a user points there; false, without
// a click, when its window does not show that point (outside the window or
// in a part of a scrolled view that is not shown).
bool PointAndClick(Control& c);
// Activates the window as a window manager does when the user brings it up.
void ActivateWindowOf(Control& c);

// What the screen shows.
// The caption of the active window (UTF-8); empty without one.
std::string ActiveTitle();
// Whether the active window is one of the program's forms (not a box or
// chooser of Qt's own) and which class it is.
std::string ActiveFormClass();
// Where the active window's client area lies on the screen (a box of Qt's
// own as well); empty without an active window.
Rect ActiveWindowBounds();
// Where the part of the form's client area that its window shows lies on
// the screen (the scrolled view's visible part); empty for a window
// without one.
Rect VisibleClientArea(Control& window);
// The text of the focused line editor of a Qt dialog (the file name).
std::string FocusedLineText();
// The visible text of every label and button in the active window.
std::string ActiveWindowText();
// Captions of the menus on the main form's bar, row by row.
std::vector<std::vector<std::string>> MenuBarRows(Control& form);
// The control as the screen shows it now: the pixels its window holds after
// the paints so far (what scrolling carried along included), not a fresh
// paint.
Image OnScreen(Control& c);
// Where two pictures differ within `area` ("" when alike): their sizes, or
// the first pixel that differs with both colours.
std::string FirstDifference(const Image& shown, const Image& expected,
                            const Rect& area = {0, 0, 1 << 30, 1 << 30});
// The caption of the open menu's highlighted item; empty without one.
std::string OpenMenuItem();
bool MenuOpen();

}  // namespace plat::road
