// Every form of the program on an 800 x 600 screen under a window manager
// with a title bar: a form the screen holds opens as laid out; a larger one
// opens with its frame on the screen and keeps its layout in a window that
// scrolls, so that the mouse reaches every field and button of it by the
// scroll bars, its last button clicked included.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/tests/programcatalogue.h"
#include "apps/tests/screenframe.h"
#include "forms/formcatalog.h"
#include "forms/widnote.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/road.h"

namespace {

namespace road = plat::road;
using apps::testing::ScreenWithFrames;

constexpr int kScreenWidth = 800, kScreenHeight = 600;

// Whether the window with the window manager's frame around it is larger
// than the screen.
bool LargerThanTheScreen(const plat::Rect& window) {
  const plat::WindowFrame frame = ScreenWithFrames::kFrame;
  return window.width() + frame.left + frame.right > kScreenWidth ||
         window.height() + frame.top + frame.bottom > kScreenHeight;
}

std::string Describe(const plat::Control& c) {
  const plat::Rect r = c.bounds();
  return c.name() + (c.text().empty() ? "" : " \"" + c.text() + "\"") + " at " + std::to_string(r.left) +
         "," + std::to_string(r.top) + " " + std::to_string(r.width()) + "x" + std::to_string(r.height());
}

std::string Describe(const plat::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Where the control lies on the screen now.
plat::Rect OnScreen(const plat::Control& c) {
  const plat::Point at = c.clientToScreen({0, 0});
  return {at.x, at.y, at.x + c.width(), at.y + c.height()};
}

bool Inside(const plat::Rect& inner, const plat::Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The controls a user types into or clicks, in groups and on pages too:
// those that take the focus, and buttons.
void CollectUsable(plat::Control& parent, std::vector<plat::Control*>& usable) {
  for (plat::Control* c : parent.controls()) {
    if (!c->showing() || c->width() <= 0 || c->height() <= 0) continue;
    const bool button = dynamic_cast<plat::Button*>(c) || dynamic_cast<plat::SpeedButton*>(c);
    if (c->canFocus() || (button && c->enabled())) usable.push_back(c);
    CollectUsable(*c, usable);
  }
}

// The lowest button, the rightmost of its row.
plat::Button* LastButton(const std::vector<plat::Control*>& usable) {
  plat::Button* last = nullptr;
  for (plat::Control* c : usable) {
    auto* b = dynamic_cast<plat::Button*>(c);
    if (!b) continue;
    const plat::Rect r = OnScreen(*b);
    const plat::Rect l = last ? OnScreen(*last) : plat::Rect{};
    if (!last || r.bottom > l.bottom || (r.bottom == l.bottom && r.right > l.right)) last = b;
  }
  return last;
}

// The form's window scrolled to its far corner by its scroll bars, then its
// last button clicked by the mouse: the click reaches the button. The
// button's own action is taken from it first, so that only where the click
// lands shows.
void CheckLastButtonClicked(plat::Form& form, plat::Button& last) {
  bool clicked = false;
  last.OnClick = [&clicked](plat::Control&) { clicked = true; };
  last.setTag(0);
  last.setModalResult(plat::ModalResult::None);
  road::Walk walk;
  walk.act("scrolled to the far corner by its scroll bars",
           [&form] { EXPECT_TRUE(road::ScrollToFarCorner(form)) << "no scroll bar reaches its end"; })
      .act("the last button clicked", [&last] {
        EXPECT_TRUE(road::PointAndClick(last)) << Describe(last) << " not shown at the far corner";
      });
  EXPECT_TRUE(walk.run());
  EXPECT_TRUE(clicked) << "the click did not reach " << Describe(last);
}

// The usable control brought whole into the visible part of the window by
// the scroll bars; one larger than that part (a table, a notebook) cannot
// be, but its top left corner and its bottom right one can, each half as
// large as the part.
void CheckReached(plat::Form& form, plat::Control& c, std::vector<std::string>& problems) {
  const plat::Rect seen = road::VisibleClientArea(form);
  const bool fits = c.width() <= seen.width() && c.height() <= seen.height();
  const int w = fits ? c.width() : std::min(c.width(), seen.width() / 2);
  const int h = fits ? c.height() : std::min(c.height(), seen.height() / 2);
  for (const plat::Rect& part :
       {plat::Rect{0, 0, w, h}, plat::Rect{c.width() - w, c.height() - h, c.width(), c.height()}}) {
    const bool scrolled = road::ScrollIntoView(c, part);
    const plat::Point at = c.clientToScreen({part.left, part.top});
    const plat::Rect shown{at.x, at.y, at.x + part.width(), at.y + part.height()};
    if (!scrolled || !Inside(shown, road::VisibleClientArea(form))) {
      problems.push_back("out of the mouse's reach: " + Describe(c) + ", its part " + Describe(part) +
                         " on the screen at " + Describe(shown) + ", visible part " + Describe(seen));
      return;
    }
  }
}

// Every usable control reached, on every page of a notebook: each other
// page chosen by a click on its tab, scrolled to first.
void CheckEveryControlReached(plat::Form& form, const std::vector<plat::Control*>& usable,
                              std::vector<std::string>& problems) {
  for (plat::Control* c : usable) CheckReached(form, *c, problems);
  for (plat::Control* c : usable) {
    auto* notebook = dynamic_cast<forms::TWidNotebook*>(c);
    if (!notebook) continue;
    for (int i = 0; i < notebook->PageCount(); ++i) {
      forms::TWidNotebookPage& page = *notebook->Page(i);
      if (i == notebook->PageIndex() || !page.TabVisible || !notebook->Selectable(i)) continue;
      const plat::Rect tab = page.TabRect;
      road::Walk walk;
      walk.act("the tab \"" + page.Caption() + "\" clicked", [&] {
        EXPECT_TRUE(road::ScrollIntoView(*notebook, tab));
        road::ClickControl(*notebook, {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
      });
      EXPECT_TRUE(walk.run());
      if (notebook->PageIndex() != i) {
        problems.push_back("the tab \"" + page.Caption() + "\" does not choose its page");
        continue;
      }
      std::vector<plat::Control*> onPage;
      CollectUsable(page, onPage);
      for (plat::Control* p : onPage) CheckReached(form, *p, problems);
    }
  }
}

// The keys as before: Tab goes from control to control through the form,
// and each one it reaches scrolls into the visible part (whole where it
// fits there).
void CheckTabShowsEachControl(plat::Form& form, size_t count, std::vector<std::string>& problems) {
  road::Walk walk;
  for (size_t k = 0; k < count; ++k) {
    walk.act("Tab", [] { road::Key(plat::VK_TAB); }).check([&form, &problems] {
      plat::Control* c = form.activeControl();
      if (!c || c == &form) return;
      const plat::Rect seen = road::VisibleClientArea(form), at = OnScreen(*c);
      const bool fits = c->width() <= seen.width() && c->height() <= seen.height();
      const bool meets =
          at.left < seen.right && seen.left < at.right && at.top < seen.bottom && seen.top < at.bottom;
      if (fits ? !Inside(at, seen) : !meets)
        problems.push_back("reached by Tab but not shown: " + Describe(*c) + ", on the screen at " +
                           Describe(at) + ", visible part " + Describe(seen));
    });
  }
  EXPECT_TRUE(walk.run());
}

// The form opened as the program opens it, centred on its owner: one the
// screen holds keeps its size and shows its whole client area; a larger one
// keeps its layout in a window whose frame and visible part lie on the
// screen, its last button is clicked after scrolling to the far corner, each
// of its fields and buttons is scrolled into view, and Tab shows each
// control it reaches. `laidOut` is the form's window before it first
// showed. What is wrong goes to `problems`.
void CheckOpened(forms::TEntryForm& form, const plat::Rect& laidOut, const ScreenWithFrames& screen,
                 std::vector<std::string>& problems) {
  const int width = laidOut.width(), height = laidOut.height();
  const int layoutWidth = width, layoutHeight = height;
  const bool larger = LargerThanTheScreen(laidOut);
  form.CenterOnOwner();
  form.show();
  plat::ui::pump();
  if (const std::string off = screen.FrameOffScreen(form); !off.empty()) problems.push_back(off);
  if (form.clientWidth() != layoutWidth || form.clientHeight() != layoutHeight)
    problems.push_back("layout " + std::to_string(layoutWidth) + "x" + std::to_string(layoutHeight) +
                       " became " + std::to_string(form.clientWidth()) + "x" +
                       std::to_string(form.clientHeight()));
  const plat::Rect seen = road::VisibleClientArea(form);
  std::vector<plat::Control*> usable;
  CollectUsable(form, usable);
  if (!larger) {
    if (form.width() != width || form.height() != height) problems.push_back("window resized");
    if (seen != OnScreen(form)) problems.push_back("part of the client area not shown: " + Describe(seen));
  } else {
    if (!Inside(seen, {0, 0, kScreenWidth, kScreenHeight}))
      problems.push_back("visible part off the screen: " + Describe(seen));
    if (plat::Button* last = LastButton(usable)) CheckLastButtonClicked(form, *last);
    CheckEveryControlReached(form, usable, problems);
    CheckTabShowsEachControl(form, usable.size(), problems);
  }
  form.hide();
}

// Every registered form on the small screen, opened and then opened again
// (as a window the program keeps is shown anew).
TEST(SmallScreenCatalogue, EveryFieldAndButtonOfEveryFormIsReachedByTheMouseAt800x600) {
  ScreenWithFrames screen(kScreenWidth, kScreenHeight);
  const plat::WindowFrame frame = ScreenWithFrames::kFrame;
  std::string tooLarge;
  apps::testing::ForEachBuiltForm(
      kScreenWidth, kScreenHeight, frame, [&](const forms::FormRegistration& r, forms::TEntryForm& form) {
        ASSERT_EQ(form.clientWidth(), form.width()) << "a form with a menu bar";
        ASSERT_EQ(form.clientHeight(), form.height()) << "a form with a menu bar";
        const plat::Rect laidOut = form.bounds();
        if (LargerThanTheScreen(laidOut))
          tooLarge +=
              "\n  " + r.cls + " " + std::to_string(laidOut.width()) + "x" + std::to_string(laidOut.height());
        for (const char* opening : {"opened", "opened again"}) {
          std::vector<std::string> problems;
          CheckOpened(form, laidOut, screen, problems);
          std::string text;
          for (const std::string& p : problems) text += "\n  " + p;
          EXPECT_EQ(text, "") << opening;
        }
      });
  std::printf("forms larger than %dx%d:%s\n", kScreenWidth, kScreenHeight, tooLarge.c_str());
}

}  // namespace
