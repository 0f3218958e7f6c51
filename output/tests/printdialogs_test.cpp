// The output dialogs run offscreen: what they show per mode and preset, the
// device they choose, and the preview's waits.
#include "output/printdialogs.h"

#include "output/preview.h"
#include "output/tests/print_fixture.h"
#include "platform/canvas.h"
#include "platform/controls.h"

namespace output {
namespace {

using plat::ModalResult;
using plat::ModalScript;

class PrintDialogsTest : public PrintFixture {
 protected:
  void SetUp() override {
    PrintFixture::SetUp();
    // Saved before the real dialogs are installed, so that a test of the preview or the abort
    // window can put it back and start a job without a destination dialog.
    confirmedList = printDialogHooks().setupListOutput;
    InstallPrintDialogs();
    printDialogHooks().openAbortWindow = nullptr;
    // List jobs take their printer from form 1, so slot 2 is what the list dialog offers until the
    // user picks another.
    printTables().form(1).printerSlot = 2;
  }
  void TearDown() override {
    // The callbacks capture locals of the test by reference and must not outlive it.
    previewState().onWait = nullptr;
    PrintFixture::TearDown();
  }
  // The list destination confirmed without a dialog (List's device and slot).
  std::function<bool(const ShortStr&, bool)> confirmedList;
};

struct Shown {
  bool queue, setupEnabled, slotsEnabled, copies;
};

// Takes the state while the dialog is open, so it is called from the script's callback. The form
// must be a TDWAHLLIS; the cast isn't checked.
Shown Look(plat::Form& f) {
  auto* form = dynamic_cast<TDWAHLLIS*>(&f);
  return {plat::ui::requireTag(f, 104).visible(), plat::ui::requireTag(f, 105).enabled(), form->LB->enabled(),
          plat::ui::requireTag(f, 107).visible()};
}

TEST_F(PrintDialogsTest, ListDestinationShowsWhatTheModeAndPresetAllow) {
  // The set-up button is enabled only outside direct mode, the queue is offered only in direct
  // mode without the screen preset, and the number of copies shows only outside direct mode and
  // when the caller asks for it.
  struct Case {
    bool direct, screenPreset, withCopies;
    Shown shown;
  } cases[] = {
      {true, true, true, {false, false, false, false}},
      {true, false, true, {true, false, true, false}},
      {false, false, true, {false, true, true, true}},
      {false, false, false, {false, true, true, false}},
  };
  for (const Case& c : cases) {
    SetDirectPrintMode(c.direct);
    SetScreenOutputDefault(c.screenPreset);
    ModalScript script;
    Shown seen{};
    // The dialog runs inside BeginPrintJob, so its script has to be registered first.
    script.onForm("TDWAHLLIS", [&](plat::Form& f) {
      seen = Look(f);
      const plat::Memo* memo = dynamic_cast<TDWAHLLIS&>(f).Memo1;
      EXPECT_TRUE(memo->visible()) << "the title is shown";
      EXPECT_LE(memo->bounds().bottom, plat::ui::requireTag(f, 101).bounds().top) << "above the controls";
      // Tag 2 cancels the dialog, which is why BeginPrintJob returns false although nothing went
      // wrong.
      plat::ui::clickTag(f, 2);
    });
    printJob().copies = 1;
    EXPECT_FALSE(BeginPrintJob(true, "Liste", c.withCopies, 1));
    EXPECT_EQ(seen.queue, c.shown.queue) << c.direct << c.screenPreset;
    EXPECT_EQ(seen.setupEnabled, c.shown.setupEnabled) << c.direct << c.screenPreset;
    EXPECT_EQ(seen.slotsEnabled, c.shown.slotsEnabled) << c.direct << c.screenPreset;
    EXPECT_EQ(seen.copies, c.shown.copies) << c.direct << c.screenPreset;
    EndPrintJob();
  }
}

TEST_F(PrintDialogsTest, ListDestinationChoosesPrinterQueueOrScreen) {
  ModalScript script;
  script.onForm("TDWAHLLIS", [](plat::Form& f) {
    // Tag 102 picks the printer, and the queue button 104 must be visible after that; tag 1
    // confirms.
    plat::ui::click(plat::ui::requireTag(f, 102));
    EXPECT_TRUE(plat::ui::requireTag(f, 104).visible());
    plat::ui::click(plat::ui::requireTag(f, 104));
    plat::ui::clickTag(f, 1);
  });
  ASSERT_TRUE(BeginListPrint());
  EXPECT_EQ(printJob().device, kDeviceQueue);
  // No slot was picked, so form 1's printer is used.
  EXPECT_EQ(printJob().slot, 2);
  EndPrintJob();
  // Choosing the queue for one job leaves the preset for screen output as it was, so the next
  // script has to pick the printer again.
  EXPECT_TRUE(printEngineOptions().screenOutputDefault);

  // A slot without port is refused and the list form's slot comes back.
  printTables().slot(3).port.clear();
  script.onForm("TDWAHLLIS", [](plat::Form& f) {
    plat::ui::click(plat::ui::requireTag(f, 102));
    // The list counts from zero: index 2 is slot 3, whose port was just cleared.
    dynamic_cast<TDWAHLLIS&>(f).LB->setItemIndex(2);
    plat::ui::clickTag(f, 1);
  });
  script.onMessage({.textContains = "keine Ausgabeschnittstelle"}, ModalResult::Ok);
  ASSERT_TRUE(BeginListPrint());
  // For direct output the device number is the slot number, here the 2 of form 1 and not the
  // refused 3.
  EXPECT_EQ(printJob().device, 2);
  EndPrintJob();
}

TEST_F(PrintDialogsTest, FormDestinationAndChoosers) {
  printTables().form(3).printerSlot = 4;
  printTables().form(3).name = "Mit Kopf";
  ModalScript script;
  script.onForm("TDWAHL", [](plat::Form& f) {
    auto& form = dynamic_cast<TDWAHL&>(f);
    // The list starts with form 2, so index 1 is form 3. The handler is called by hand to bring
    // the device field up to date.
    form.ListBox1->setItemIndex(1);
    form.ListBox1->OnClick(*form.ListBox1);
    EXPECT_EQ(form.FieldByTag(102)->GetFieldText(), "Drucker 4");
    plat::ui::click(plat::ui::requireTag(f, 104));
    plat::ui::clickTag(f, 1);
  });
  ASSERT_TRUE(BeginFormPrint());
  EXPECT_EQ(printJob().form, 3);
  EXPECT_EQ(printJob().device, 4);
  EndPrintJob();

  // A form without printer can be chosen; the notice follows and no device opens.
  printTables().form(2).printerSlot = 0;
  // Nothing is selected here, so the first entry, form 2, is taken.
  script.onForm("TDWAHL", [](plat::Form& f) {
    plat::ui::click(plat::ui::requireTag(f, 104));
    plat::ui::clickTag(f, 1);
  });
  script.onMessage({.textContains = "Dem Formular ist kein Drucker zugeordnet"}, ModalResult::Ok);
  EXPECT_FALSE(BeginFormPrint());
  EndPrintJob();

  int form = 0;
  script.onForm("TFEINFACH", [](plat::Form& f) {
    auto& chooser = dynamic_cast<TFEINFACH&>(f);
    // Index 3 is form 5, by the same offset of two; the double click confirms the choice.
    chooser.ListBox1->setItemIndex(3);
    chooser.ListBox1->OnDblClick(*chooser.ListBox1);
  });
  EXPECT_TRUE(ChoosePrintForm(form));
  EXPECT_EQ(form, 5);

  script.onForm("TWARTEWAH", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  EXPECT_FALSE(ChooseQueueDialog());
  EXPECT_EQ(printJob().form, 0);
}

// The device field shows the printer of the form the user picks.
TEST_F(PrintDialogsTest, TheDeviceFieldFollowsTheChosenForm) {
  printTables().form(2).printerSlot = 2;
  printTables().form(3).printerSlot = 4;
  printTables().form(4).printerSlot = 5;
  ModalScript script;
  std::vector<std::string> shown;
  script.onForm("TDWAHL", [&](plat::Form& f) {
    auto& form = dynamic_cast<TDWAHL&>(f);
    auto* device = form.FieldByTag(102);
    shown.push_back(device->GetFieldText());
    // Half an item height down hits the first row, form 2, and gives the list the focus that the
    // arrow keys need. Real input is used so that the list's own events update the field.
    plat::ui::click(*form.ListBox1, {10, form.ListBox1->itemHeight() / 2});
    for (int step = 0; step < 2; ++step) {
      plat::ui::key(plat::VK_DOWN);
      shown.push_back(device->GetFieldText());
    }
    plat::ui::click(plat::ui::requireTag(f, 104));
    plat::ui::clickTag(f, 1);
  });
  ASSERT_TRUE(BeginFormPrint());
  // The first entry is read before the click, the others after each arrow key, on forms 3 and 4.
  EXPECT_EQ(shown, (std::vector<std::string>{"Drucker 2", "Drucker 4", "Drucker 5"}));
  EXPECT_EQ(printJob().form, 4);
  EXPECT_EQ(printJob().device, 5);
  EndPrintJob();
}

TEST_F(PrintDialogsTest, AbortWindowStopsTheJob) {
  // Installed again because SetUp took the abort window out. This also replaces the list hook, so
  // the saved one has to be put back afterwards.
  InstallPrintDialogs();
  printDialogHooks().setupListOutput = confirmedList;
  ModalScript script;
  ASSERT_TRUE(List(1));
  ASSERT_NE(AbortWindow(), nullptr);
  PrintLine("eins");
  // Clicked between two lines: "eins" stays in the port's file, "zwei" is dropped.
  AbortWindow()->Abbruch->click();
  PrintLine("zwei");
  EndPrintJob();
  EXPECT_EQ(AbortWindow(), nullptr);
  EXPECT_EQ(Port(), "eins\r\n");
}

TEST_F(PrintDialogsTest, PreviewWaitsEveryFourteenPagesAndAtTheEnd) {
  printDialogHooks().setupListOutput = confirmedList;
  printTables().slot(1).pageLength = 10;
  int waits = 0;
  previewState().onWait = [&](TVorschau& w) {
    ++waits;
    EXPECT_FALSE(w.onCloseQuery()) << "the window stays until broken off";
    w.Button1->click();
  };
  ASSERT_TRUE(List(kDevicePreview));
  for (int i = 0; i < 14 * 10; ++i) PrintLine("Zeile " + std::to_string(i) + " " + std::string(100, 'x'));
  EXPECT_EQ(waits, 0) << "the fourteenth page is not done before the next line";
  PrintLine("Seite 15");
  EXPECT_EQ(waits, 1);
  // After the wait the window starts over, so page 15 takes the first cell.
  EXPECT_EQ((*previewState().pages)[0][0], "Seite 15");
  EndPrintJob();
  EXPECT_EQ(waits, 2);
  EXPECT_FALSE(PreviewOpen());

  waits = 0;
  previewState().onWait = [&](TVorschau& w) {
    ++waits;
    w.Abbruch->click();
    EXPECT_TRUE(w.onCloseQuery());
  };
  ASSERT_TRUE(List(kDevicePreview));
  for (int i = 0; i < 30 * 10; ++i) PrintLine("Zeile");
  EXPECT_TRUE(printJob().cancelled);
  EndPrintJob();
  EXPECT_EQ(waits, 1) << "no wait after Abbruch";
}

TEST_F(PrintDialogsTest, PreviewKeepsSeventyTwoLinesOfEightyCharacters) {
  printDialogHooks().setupListOutput = confirmedList;
  previewState().onWait = [](TVorschau& w) { w.Button1->click(); };
  printTables().slot(1).pageLength = 90;
  ASSERT_TRUE(List(kDevicePreview));
  // With 90 lines to a page all 80 stay on the first one, so the rows beyond 72 have to be dropped
  // and must not overwrite the last.
  for (int i = 0; i < 80; ++i) PrintLine(std::string(100, 'a' + i % 26));
  // Index 71 is the last row kept; 71 % 26 is 19, the letter t, and the 100 characters are cut to
  // 80.
  EXPECT_EQ((*previewState().pages)[0][71], std::string(80, 'a' + 71 % 26));
  EndPrintJob();
}

}  // namespace
}  // namespace output

namespace output {
namespace {

TEST_F(PrintDialogsTest, PreviewPagesAreDrawnAsMiniaturesInTheirCells) {
  // EndPrintJob waits at the end of the preview, so even a test that only looks at the drawing
  // needs someone to press the button.
  previewState().onWait = [](TVorschau& w) { w.Button1->click(); };
  printDialogHooks().setupListOutput = confirmedList;
  printTables().slot(1).pageLength = 10;
  ASSERT_TRUE(List(kDevicePreview));
  PrintLine("  Wort");               // columns 3..6 of line 1
  PrintLine("\xFF\xFC    \xFE");     // a rule from column 1 to 6 on line 2
  PrintLine("x \xFF\x05\x01 \xFE");  // a graphic slot without picture: nothing
  plat::Image image(610, 300, plat::clWhite);
  {
    // The canvas lives in its own block so that painting has ended before pixels are read.
    plat::Canvas canvas(image);
    PaintPreview(canvas);
  }
  auto black = [&](int x, int y) { return image.pixel(x, y) != plat::clWhite; };
  EXPECT_TRUE(black(2 + 2, 3)) << "the word starts at its column";
  EXPECT_TRUE(black(2 + 5, 3));
  EXPECT_FALSE(black(2 + 7, 3)) << "and ends after it";
  EXPECT_TRUE(black(2 + 3, 5)) << "the rule on line 2";
  EXPECT_FALSE(black(2 + 4, 7)) << "an empty graphic slot draws nothing";
  EXPECT_TRUE(black(86, 100)) << "the grid";
  // The job ends after the drawing because the preview closes with it.
  EndPrintJob();
}

}  // namespace
}  // namespace output
