/*
 * Checks the small helper windows: message boxes, the one-line entry, the progress window with its
 * meter, the lock conflict dialog, and the controller that fields look up. Modal windows are
 * answered by a ModalScript that must be set up before the call that opens them, since that call
 * returns only when the window is closed. The progress window is not modal; it lives in the shared
 * progressState() and is reached through free functions.
 */
#include <gtest/gtest.h>

#include "forms/anzeige.h"
#include "forms/lineentry.h"
#include "forms/msgdlg.h"
#include "forms/netz.h"
#include "forms/widexcpt.h"
#include "platform/io/application_hooks.h"
#include "platform/testsupport/harness.h"

namespace forms {
namespace {

using plat::ModalResult;
using plat::ModalScript;
namespace ui = plat::ui;

class SmallWindowsTest : public ::testing::Test {
 protected:
  // The progress window outlives a test that stops at a failed ASSERT, so it is closed here to
  // keep it out of the next one. Most tests have none open by now, and closing must accept that.
  void TearDown() override { CloseProgressWindow(); }
};

TEST_F(SmallWindowsTest, MessageBoxesSitOverTheirFormWithGermanCaptions) {
  plat::Form form(nullptr);
  form.setBounds(100, 100, 600, 400);
  ModalScript script;
  script.onMessage({.caption = "Information", .text = "Gespeichert."}, ModalResult::Ok);
  script.onMessage({.caption = "Bestätigen", .text = "Weiter?"}, ModalResult::No);
  ShowInfoCentered(&form, "Gespeichert.");
  EXPECT_FALSE(ConfirmCentered(&form, "Weiter?"));
  // An ASSERT, because messages()[1] is read below.
  ASSERT_EQ(script.messages().size(), 2u);
  // Each box belongs to the form and goes where it centres over it by its
  // own size, which only the shown box knows: no position set beforehand.
  for (const auto& box : script.messages()) {
    EXPECT_EQ(box.owner, &form);
    EXPECT_FALSE(box.position.has_value());
  }
  EXPECT_EQ(script.messages()[1].buttons, plat::MessageButtons::YesNo);
}

TEST_F(SmallWindowsTest, TheLineEntryAsksUnderItsCaptionInTheFileCodePage) {
  ModalScript script;
  std::string caption;
  script.onForm("TEingabe", [&](plat::Form& f) {
    // Copied out, because the form is used only during the run while the caption is checked after
    // it.
    caption = f.caption();
    // Typed in the window code page, where F6 and DF are ö and ß. The literal is split because the
    // e would otherwise be read as another hex digit.
    ui::typeInto(f, 100, "Gr\xF6\xDF" "e 12345678901234567890");
    ui::clickTag(f, 1);
  });
  foundation::ShortStr text = "alt";
  ASSERT_TRUE(InputLine("Auswahl", 18, text));
  EXPECT_EQ(caption, "Auswahl");
  // The 6 characters of "Größe " and 12 digits make 18; the other 8 digits are dropped. ö and ß
  // come back as 94 and E1.
  EXPECT_EQ(text, "Gr\x94\xE1" "e 123456789012") << "cut to 18 characters, code page 437";
  script.onForm("TEingabe", [](plat::Form& f) {
    ui::typeInto(f, 100, "neu");
    ui::clickTag(f, 2);
  });
  // Cancel returns false and must leave the caller's text as it was, although "neu" was typed.
  EXPECT_FALSE(InputLine("Auswahl", 18, text));
  EXPECT_EQ(text, "Gr\x94\xE1" "e 123456789012");
}

TEST_F(SmallWindowsTest, ProgressLinesAndMeter) {
  OpenProgressWindow("Reorganisation", 10);
  ProgressState& s = progressState();
  ASSERT_TRUE(s.ProgressWindowOpen);
  TAnzeige* first = s.ProgressWindow.get();
  // Each line takes 28 pixels and the border 8, so 10 lines need 288. The height follows the
  // number asked for, even beyond the eight text lines.
  EXPECT_EQ(first->clientHeight(), 10 * 28 + 8);
  EXPECT_EQ(first->caption(), "Reorganisation");
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(first->Lines[i]->visible());
  // Line numbers count from 1, the Lines array from 0.
  SetProgressLine(3, "Satz 17");
  EXPECT_EQ(first->Lines[2]->text(), "Satz 17");
  SetProgressLine(9, "nichts");  // outside 1..8: no change
  OpenProgressWindow("", 2);
  EXPECT_EQ(s.ProgressWindow.get(), first);  // reused and re-sized
  EXPECT_EQ(first->clientHeight(), 2 * 28 + 8);
  EXPECT_FALSE(first->Lines[2]->visible());

  // The meter opens in the window that is already there, which is why first stays usable below.
  OpenProgressMeter("Umstellung");
  SetProgressTotal(3);
  std::vector<int> shown;
  for (int i = 0; i < 3; ++i) {
    StepProgress();
    shown.push_back(first->WidMeter->Percent());
  }
  // Percentages are cut, not rounded: 2 of 3 steps is 66.7 and shows as 66. The last step still
  // reaches 100.
  EXPECT_EQ(shown, (std::vector<int>{33, 66, 100}));
  SetProgressTotal(200);
  // This takes the absolute step, not an increment: 50 of 200 is 25 percent. Going back to step 0
  // is allowed.
  UpdateProgressFromStep(50);
  EXPECT_EQ(first->WidMeter->Percent(), 25);
  UpdateProgressFromStep(0);
  EXPECT_EQ(first->WidMeter->Percent(), 0);
  SetProgressPercent(150);
  EXPECT_EQ(first->WidMeter->Percent(), 100);
  EXPECT_EQ(first->WidMeter->PercentText(), "100%");
  UpdateProgressFromStep(70000);  // past the total: full, never wrapped
  EXPECT_EQ(first->WidMeter->Percent(), 100);
  // Closing the meter closes the whole window, so first must not be used after this.
  CloseProgressMeter();
  EXPECT_FALSE(s.ProgressWindowOpen);
  EXPECT_EQ(s.ProgressWindow, nullptr);
  CloseProgressMeter();  // closed already: nothing
}

TEST_F(SmallWindowsTest, NetworkConflictRetriesUntilTheLockIsFree) {
  int attempts = 0;
  ModalScript script;
  script.onForm("TNETZ", [&](plat::Form& f) {
    EXPECT_EQ(f.caption(), "Netzwerk-Konflikt");
    // The test clock drives the retries, so no real time passes. After the first half second one
    // attempt has failed and the dialog is still open.
    plat::TestEnvironment::clock().advance(500);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(f.inModalRun());
    plat::TestEnvironment::clock().advance(500);  // the second retry gets the lock
  });
  // No button is clicked: the callback returning true is what ends the dialog.
  ShowLockConflictDialog([&] { return ++attempts == 2; });
  EXPECT_EQ(attempts, 2);
}

TEST_F(SmallWindowsTest, EscapeHidesTheProgressWindowWhileWorkGoesOn) {
  OpenProgressWindow("Kopieren", 3);
  // Escape only hides the window, so this reference stays good until CloseProgressWindow.
  TAnzeige& w = *progressState().ProgressWindow;
  EXPECT_TRUE(w.visible());
  w.setFocus();
  ui::key(plat::VK_ESCAPE);
  EXPECT_FALSE(w.visible());
  SetProgressLine(1, "Datei 2");  // later updates go to the hidden window
  EXPECT_EQ(w.Lines[0]->text(), "Datei 2");
  EXPECT_TRUE(progressState().ProgressWindowOpen);
  CloseProgressWindow();
  EXPECT_FALSE(progressState().ProgressWindowOpen);
}

// Work may go on reporting after its window is closed. Every update here must then do nothing, and
// none may create the window again.
TEST_F(SmallWindowsTest, UpdatesAfterClosingChangeNothing) {
  OpenProgressMeter("Umstellung");
  SetProgressTotal(10);
  CloseProgressMeter();
  SetProgressLine(1, "Datei 3");
  ShowProgressLines(2);
  StepProgress();
  UpdateProgressFromStep(5);
  SetProgressPercent(50);
  SetProgressTotal(20);
  HideProgressWindow();
  EXPECT_FALSE(progressState().ProgressWindowOpen);
  EXPECT_EQ(progressState().ProgressWindow, nullptr);
}

}  // namespace
}  // namespace forms

namespace forms {
namespace {

TEST(WidControllerTest, DelayedNotificationsAndPreEditArriveAfterTheHandler) {
  plat::Form form(nullptr);
  auto* ctl = new TWidController(&form);
  std::vector<int> seen;
  ctl->OnDelayNotify = [&](plat::Component&, uint16_t code) { seen.push_back(code); };
  // The notification goes through the message queue, so the handler hears nothing until messages
  // are processed.
  ctl->PostDelayNotify(form, 77);
  EXPECT_TRUE(seen.empty());
  plat::ProcessMessages();
  EXPECT_EQ(seen, std::vector<int>{77});
  ctl->SetEpoch(1500);  // ignored
  EXPECT_EQ(ctl->Epoch(), 1970);
  ctl->SetEpoch(1950);
  EXPECT_EQ(ctl->Epoch(), 1950);
  // The field is never told about the controller; it finds the one belonging to its form.
  auto* field = new TWidPictureField(&form);
  field->setParent(&form);
  EXPECT_EQ(field->Controller(), ctl);
}

// Creating and placing a field without a controller is allowed. The exception comes when the
// controller is required.
TEST(WidControllerTest, AFieldWithoutControllerRaises) {
  plat::Form form(nullptr);
  auto* field = new TWidPictureField(&form);
  field->setParent(&form);
  EXPECT_THROW(field->RequireController(), ENoControllerAssigned);
}

}  // namespace
}  // namespace forms
