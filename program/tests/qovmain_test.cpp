// The main window offscreen on a whole installation: start, type, save,
// read back and end; whole-row resizing; menus, the system menu and the
// symbol bar.
#include "program/qovmain.h"

#include <gtest/gtest.h>

#include "costing/tests/installed_services.h"
#include "documents/commandtable.h"
#include "documents/cursormoves.h"
#include "documents/dispatcher.h"
#include "documents/keyhandler.h"
#include "documents/markedrange.h"
#include "documents/sampleinstall.h"
#include "documents/startup.h"
#include "documents/tests/doc_fixture.h"
#include "foundation/installation.h"
#include "foundation/network.h"
#include "foundation/tests/networkfixture.h"
#include "output/crtview.h"
#include "output/symbolbar.h"
#include "platform/filedialog.h"
#include "program/qovcommands.h"

namespace documents {
namespace {

// Fixture that builds a whole installation on disk and enters the commands, but leaves the window
// to each test. A test can so still change flags, options or files before the start reads them.
class MainWindowTest : public testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ResetDispatcher();
    ResetStartup();
    ResetEditorHooks();
    install_.userFlags("100000").capacities(1000, 100);
    ASSERT_TRUE(install_.build()) << install_.error();
    ASSERT_TRUE(WriteSampleMask(install_.directory(8) + "maske.ini"));
    // The second entry leaves hintText empty: the menu test expects its button's hint to be made
    // from specialFunctionName instead.
    std::vector<output::tinfo2> entries(2);
    entries[0].identifier = 91;
    entries[0].hintText = "Summe";
    entries[1].identifier = 9997;
    entries[1].specialFunction = 53;
    entries[1].specialFunctionName = "Einheitspreis";
    plat::testkit::WriteFileBytes(install_.directory(8) + "qov.sym",
                                  output::EncodeSymbolBarFile(entries, {}));
    // Paths and user flags are loaded only after build() has put the installation on disk.
    foundation::LoadPathConfig();
    foundation::LoadUserFlags();
    InstallQovCommands();
    settings().windowsDialogs = true;
    // Stands in for the file dialog: it notes the title, then answers with nextFile_ in directory
    // 3, or with a cancel when nextFile_ is empty. The hook captures this fixture, so TearDown has
    // to put the old one back.
    oldDialog_ = plat::setFileDialogHook([this](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
      dialogs_.push_back(r.title);
      if (nextFile_.empty()) return std::nullopt;
      return install_.directory(3) + nextFile_;
    });
  }
  void TearDown() override {
    // The window goes first, while the commands, hooks and network it may still use are in place.
    // The network is stopped here only when the test has not already ended the program through the
    // window.
    window_.reset();
    plat::setFileDialogHook(oldDialog_);
    if (foundation::networkState().networkMode) foundation::StopNetwork();
    foundation::testing::ResetNetworkStart();
    ClearOperations();
    ResetDispatcher();
    ResetStartup();
    ResetEditorHooks();
    testing::ResetInstalledServices();
    DocumentTest::TearDown();
  }
  // Shows the window and lets its pending events run. If that did not bring the first activation,
  // FormActivate is called by hand; the check on FirstActivationDone keeps the start from running
  // twice.
  TFQov& Open() {
    window_ = std::make_unique<TFQov>(nullptr);
    window_->show();
    plat::ui::pump();
    if (!window_->FirstActivationDone) window_->FormActivate();
    return *window_;
  }
  // Answers the end dialog with the button of that tag.
  static void EndDialog(plat::ModalScript& script, int tag) {
    // The answer must be registered before the action that opens the dialog, and again for each
    // further dialog. The tests use tag 1 for Ja, 2 for Abbruch and 12 to go on to the new
    // document or the end.
    script.onForm("TFENDE2", [tag](plat::Form& f) { plat::ui::clickTag(f, tag); });
  }
  // Height in pixels left for the text rows between the two panels. The window keeps it a multiple
  // of the character height.
  int RowsArea(TFQov& w) const { return w.clientHeight() - w.Panel1->height() - w.Panel2->height(); }

  // Declared before install_ and cwd_, which take its path when they are constructed; being
  // destroyed in reverse order, they also go before the directory does.
  plat::testkit::TempDir root_;
  foundation::InstallationBuilder install_{root_.path()};
  plat::testkit::ScopedCurrentDirectory cwd_{root_.path()};
  std::unique_ptr<TFQov> window_;
  plat::FileDialogHook oldDialog_;
  // File name inside directory 3 for the next file dialog; empty means the user cancels.
  std::string nextFile_;
  std::vector<std::string> dialogs_;
};

TEST_F(MainWindowTest, StartTypeSaveReadBackAndEnd) {
  TFQov& w = Open();
  ASSERT_TRUE(w.FirstActivationDone);
  EXPECT_TRUE(foundation::networkState().networkMode);
  EXPECT_EQ(w.caption(), kMainWindowCaption);
  // Kept because the same line is looked at again after the new document and after the reading
  // back.
  const int line = editor().CursorLine;
  w.Crt1->setFocus();
  plat::ui::type("4711");
  EXPECT_NE(lineStore().CurrentLine.find("4711"), std::string::npos) << lineStore().CurrentLine;

  nextFile_ = "probe.qov";
  w.Item("DateiSpeichern")->click();
  EXPECT_TRUE(plat::FileExists(install_.directory(3) + "probe.qov"));
  EXPECT_EQ(dialogs_.back(), "Datei speichern");
  EXPECT_FALSE(CommandBusy());

  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  EndDialog(script, 12);
  w.Item("DateiNeu")->click();
  EXPECT_EQ(LineText(line).find("4711"), std::string::npos) << "a new, empty document";
  // The script answers the file dialogs from here on.
  const auto answer = [this](const plat::FileDialogRequest& r) -> plat::FileDialogResult {
    dialogs_.push_back(r.title);
    if (nextFile_.empty()) return std::nullopt;
    return install_.directory(3) + nextFile_;
  };
  script.onFileDialog(answer);
  w.Item("DateiLesen")->click();
  EXPECT_EQ(dialogs_.back(), "Datei lesen");
  EXPECT_NE(LineText(line).find("4711"), std::string::npos) << "read back";

  // The answer reads nextFile_ when the dialog comes, so from here a save is cancelled. Ja then
  // must not end the program, or the text would be lost.
  nextFile_.clear();
  EndDialog(script, 1);
  script.onFileDialog(answer);
  ExecuteCommand(10);
  EXPECT_TRUE(w.FirstActivationDone) << "Ja with a cancelled save stays";
  EXPECT_TRUE(w.visible());
  EndDialog(script, 12);
  ExecuteCommand(10);
  EXPECT_FALSE(w.FirstActivationDone);
  EXPECT_FALSE(w.visible());
  EXPECT_FALSE(foundation::networkState().networkMode) << "the station and the document lock are released";
}

TEST_F(MainWindowTest, WindowKeepsWholeRowsAndItsMinimumSize) {
  TFQov& w = Open();
  const int ch = w.Crt.CharHeight();
  ASSERT_GT(ch, 0);
  EXPECT_EQ(RowsArea(w) % ch, 0);
  EXPECT_EQ(editor().ScreenRows, w.Crt.VisibleLines());
  // Two rows and 5 pixels more: with a character height of 16 that is 37 pixels, of which 32
  // become rows and the odd 5 must go.
  w.setClientSize(w.clientWidth(), w.clientHeight() + 2 * ch + 5);
  plat::ui::pump();
  EXPECT_EQ(RowsArea(w) % ch, 0) << "the partial row is given up";
  EXPECT_EQ(RowsArea(w) / ch, editor().ScreenRows);
  w.setBounds(0, 0, 100, 100);
  plat::ui::pump();
  EXPECT_GE(w.width(), w.MinWidth);
  EXPECT_GE(w.height(), w.MinHeight);
}

TEST_F(MainWindowTest, PieceRateLabourOffersThePrintOfTheLabourValues) {
  // SetUp has already built the installation, so the changed flag needs a second build(), and
  // before Open() starts the window.
  install_.flag(36, '1');
  ASSERT_TRUE(install_.build()) << install_.error();
  TFQov& w = Open();
  EXPECT_TRUE(w.Item("DruckenArbeitsWerte")->visible());
}

TEST_F(MainWindowTest, MenusSystemMenuMenuCharactersAndSymbolBar) {
  TFQov& w = Open();
  EXPECT_EQ(w.Item("AdressenListe")->caption(), "&Liste der Adressen\tF3");
  EXPECT_EQ(w.Item("DateiSpeichern")->command(), 11);
  EXPECT_FALSE(w.Item("Bearbeiten")->visible());
  EXPECT_FALSE(w.Item("Warteschlange")->visible());
  EXPECT_FALSE(w.Item("KalkWarengruppen")->visible()) << "no costing groups";
  EXPECT_FALSE(w.Item("DruckenArbeitsWerte")->visible()) << "no piece-rate labour";
  EXPECT_EQ(w.MenuCharItem(*w.Item("Datei"), '&'), w.Item("DateiKombinieren"));
  EXPECT_EQ(w.MenuCharItem(*w.Item("Datei"), 'y'), w.Item("DateiLesen"));
  EXPECT_EQ(w.MenuCharItem(*w.Item("Datei"), 'x'), nullptr);

  std::vector<std::pair<std::string, int>> system;
  for (const plat::MenuItem* item : w.SystemMenu->items().items())
    system.emplace_back(item->caption(), item->command());
  EXPECT_EQ(system, (std::vector<std::pair<std::string, int>>{
                        {"-", 999}, {"&Info", 1111}, {"-", 999}, {"Maskenfelder drucken", 1900}}));
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  // Choosing &Info opens the list choice, which is closed by its button with tag 2. Nothing
  // pending afterwards proves that both steps were really reached.
  script.onPopup("&Info");
  script.onForm("TDWAHLLIS", [](plat::Form& f) { plat::ui::clickTag(f, 2); });
  w.openSystemMenu();
  EXPECT_EQ(script.pending(), 0u) << "the system information goes to the list printing";

  ASSERT_NE(output::SymbolBar(), nullptr);
  ASSERT_EQ(output::SymbolBar()->buttons.size(), 2u);
  int sums = 0;
  // A counter takes the place of command 91, which shows that a click on the button runs the
  // command entered under its identifier.
  SetCommand(91, [&] { ++sums; });
  output::SymbolBar()->buttons[0]->click();
  EXPECT_EQ(sums, 1);
  EXPECT_EQ(output::SymbolBar()->buttons[1]->hint(), "Sonderfunktion: Einheitspreis");
}

TEST_F(MainWindowTest, LogoutPassesTheEndDialogAndStatusTextsReachTheStatusLine) {
  TFQov& w = Open();
  // Byte 0x81 is ü in the DOS code page and 0xFC is ü in the Windows one, so the text is converted
  // on its way to the panel.
  foundation::ShowStatusText("Zeile 12 Spalte 3 \x81");
  EXPECT_EQ(w.Panel1->text(), "Zeile 12 Spalte 3 \xFC");
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  EndDialog(script, 2);
  EXPECT_FALSE(plat::askSessionMayEnd()) << "Abbruch cancels the logout";
  EXPECT_TRUE(w.FirstActivationDone);
  EndDialog(script, 12);
  EXPECT_TRUE(plat::askSessionMayEnd());
  EXPECT_TRUE(w.FirstActivationDone) << "released only when the window really closes";
  w.Crt1->setFocus();
  // Typing after the agreed logout withdraws the agreement. The next close asks again, and Abbruch
  // keeps the window open; without new work, onCloseQuery at the end passes without a dialog.
  plat::ui::type("x");
  EndDialog(script, 2);
  EXPECT_FALSE(w.onCloseQuery()) << "work after a logout that did not happen asks again";
  EndDialog(script, 12);
  EXPECT_TRUE(plat::askSessionMayEnd());
  EXPECT_TRUE(w.onCloseQuery()) << "closing after the agreed logout asks no more";
  EXPECT_FALSE(w.FirstActivationDone);
  EXPECT_FALSE(foundation::networkState().networkMode);
}

TEST_F(MainWindowTest, AlternativeMenuLayoutOfUserFlagFour) {
  // Set after SetUp has loaded the flags, which could overwrite it, and before Open(), whose
  // window arranges its menus by it.
  foundation::config().userOptions[foundation::useroption::kAlternativeLayout] = true;
  TFQov& w = Open();
  EXPECT_TRUE(w.Item("Bearbeiten")->visible());
  EXPECT_EQ(w.Item("Adresse")->caption(), "&Adresse");
  EXPECT_FALSE(w.Item("Alternative")->visible());
  const auto& bar = w.MainMenu1->items().items();
  EXPECT_EQ(bar[8], w.Item("Zeilenmenu"));
  EXPECT_EQ(bar.back(), w.Item("Ende"));
}

TEST_F(MainWindowTest, PopupsOfPositionLinesAndOfMarkedText) {
  TFQov& w = Open();
  const int line = 14;
  SetLineType(line, kShortPosition);
  SetPositionNumber(line, "1");
  GoToLine(line);
  std::vector<int> run;
  // Recorders replace both commands, so the test sees which one a popup entry runs without opening
  // the real dialogs.
  SetCommand(103, [&] { run.push_back(103); });
  SetCommand(191, [&] { run.push_back(191); });
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onPopup("Kalkulation Individual");
  w.FormContextPopup(10, 10);
  script.onPopup("Stammdaten");
  w.FormContextPopup(10, 10);
  EXPECT_EQ(run, (std::vector<int>{103, 191}));
  // The right mouse button on the screen opens it once the click is handled.
  script.onPopup("Kalkulation Individual");
  // The click must land on the cursor's row: for row 14 and a height of 16, y is 13 * 16 + 2 =
  // 210, two pixels into that row.
  plat::ui::click(*w.Crt1, plat::Point{20, (editor().CursorRow - 1) * w.Crt.CharHeight() + 2},
                  plat::MouseButton::Right);
  plat::ui::pump();
  EXPECT_EQ(run, (std::vector<int>{103, 191, 103}));

  // Leaves the position line, whose popup is a different one, before the mark is set.
  GoToLine(3);
  auto& marks = markState();
  marks.count = 1;
  marks.marks[0] = DocumentMark{3, 5, 4, 9, 1};
  script.onPopup("&Fett");
  w.FormContextPopup(10, 10);
  // Must stop the test when the line has no attributes, since the next line dereferences the
  // optional.
  ASSERT_TRUE(lineStore().AttachedLineData[4].has_value());
  const ShortStr& attributes = *lineStore().AttachedLineData[4];
  // Mark columns are cursor columns: column c is character c + 1.
  EXPECT_EQ(attributes[5], 1) << "the bold font";
  EXPECT_EQ(attributes[9], 1);
  EXPECT_EQ(attributes[4], '\0');
  EXPECT_EQ(attributes[10], '\0');
}

TEST_F(MainWindowTest, CommandLineDocumentIsReadAndADamagedOneLeavesAnEmptyDocument) {
  plat::testkit::WriteFileBytes(install_.directory(3) + "kaputt.qov", "kein Dokument");
  // Built here instead of through Open(), which passes no document to the constructor.
  window_ = std::make_unique<TFQov>(nullptr, install_.directory(3) + "kaputt.qov");
  window_->show();
  plat::ui::pump();
  if (!window_->FirstActivationDone) window_->FormActivate();
  EXPECT_TRUE(window_->FirstActivationDone);
  EXPECT_FALSE(boxes_.messages().empty()) << "the read's own error";
  EXPECT_FALSE(settings().OutsideQuotesDirectory);
  EXPECT_EQ(LineText(8).substr(1, 7), "ANGEBOT") << "the empty document from the mask";
}

}  // namespace
}  // namespace documents
