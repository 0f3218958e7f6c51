// qov on the demo installation under a user's hands, keys and clicks only:
// German letters in a file name and in the texts of articles and services
// come back as they were typed, a serial number typed into a cell opened by
// clicks takes its article, and a list shown on the screen pages at once.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/tests/qovdemotest.h"
#include "apps/tests/screenframe.h"
#include "forms/viewer.h"
#include "foundation/helpers.h"
#include "masterdata/articlefile.h"
#include "masterdata/longtextfile.h"
#include "masterdata/serialfile.h"
#include "masterdata/serialmask.h"
#include "masterdata/servicefile.h"
#include "output/textbrow.h"
#include "platform/application.h"
#include "platform/image.h"
#include "platform/io/paths.h"
#include "platform/testsupport/road.h"
#include "program/qovmain.h"

namespace {

namespace road = plat::road;
using foundation::TrimBlanks;

class UserRoadTest : public apps::testing::QovRoadTest {
 protected:
  // » Diverse, Adressen, the customer bauer12, F10: the serial lines.
  static void OpenSerialLines(road::Walk& walk) {
    const auto form = [] { return road::ActiveFormClass(); };
    walk.act("Alt+V, 3: the address mask",
             [] {
               road::Key('V', plat::kAlt);
               road::Key('3');
             })
        .until("the address mask", [=] { return form() == "TAdressMaske"; })
        .act("bauer12, Tab",
             [] {
               road::Type("bauer12");
               road::Key(plat::VK_TAB);
             })
        .act("F10", [] { road::Key(plat::VK_F10); })
        .until("the serial lines", [=] { return form() == "TSERIENMASKE"; });
  }
  static masterdata::TSERIENMASKE* mask() {
    return dynamic_cast<masterdata::TSERIENMASKE*>(plat::Application::instance().activeForm());
  }
  // From the serial lines, their Escape done, back to the document.
  void CloseSerialLines(road::Walk& walk) {
    walk.until("the address mask", [] { return road::ActiveFormClass() == "TAdressMaske"; })
        .act("Escape", [] { road::Key(plat::VK_ESCAPE); })
        .act("Escape", [] { road::Key(plat::VK_ESCAPE); })
        .until("back in the document", [this] { return MainWindowActive(); });
  }
};

// Saved as "Müller Bad" through Qt's chooser (which gives the name in
// UTF-8): the title bar reads the name in its own letters.
TEST_F(UserRoadTest, AFileNameWithAnUmlautReadsRightInTheTitle) {
  Start(root_ + "ANGEBOTE/demo.qov");
  road::Walk walk;
  walk.act("Alt+D, S: Datei speichern",
           [] {
             road::Key('D', plat::kAlt);
             road::Key('S');
           })
      .until("the save chooser", [] { return road::ActiveTitle() == "Datei speichern"; })
      .act("the name typed, Return",
           [] {
             road::Key('A', plat::kCtrl);
             road::Type("M\xC3\xBCller Bad.qov");
             road::Key(plat::VK_RETURN);
           })
      .until("back in the document", [this] { return MainWindowActive(); })
      .check([] { EXPECT_EQ(road::ActiveTitle(), "Angebot/Rechnung : M\xC3\xBCller Bad"); });
  EXPECT_TRUE(walk.run());
  EXPECT_TRUE(plat::FileExists(root_ + "ANGEBOTE/M\xC3\xBCller Bad.qov"));
}

// The first line of the article's long text as the article file holds it
// (code page 437).
std::string StoredArticleTextLine(const std::string& number) {
  masterdata::OpenArticleFile();
  masterdata::FindArticleByNumber(number);
  auto& options = masterdata::articleTextOptions();
  options.textEditorMode = true;
  masterdata::BuildArticleText();
  options.textEditorMode = false;
  masterdata::ReleaseArticleFile();
  return masterdata::articleState().textLines[0];
}

// The first line of the service's text as the service file holds it.
std::string StoredServiceTextLine(const std::string& number) {
  masterdata::OpenServiceFile();
  masterdata::FindServiceByNumber(number, true);
  const std::string line = masterdata::serviceState().textTable[0];
  masterdata::ReleaseServiceFile();
  return line;
}

// » Diverse, Artikel and Leistungen: the text ("Textfenster", F5) with every
// German letter and the euro sign, through "Editor" and back: left unchanged
// there, the file holds the same bytes; a change typed there is stored
// beside them unchanged.
struct LongTextMask {
  char menuKey;
  const char* number;
  const char* maskClass;
  const char* textClass;
  std::string (*stored)(const std::string&);
};

// Each mask in a program of its own, as each program start begins afresh.
class LongTextRoadTest : public UserRoadTest, public ::testing::WithParamInterface<LongTextMask> {};

TEST_P(LongTextRoadTest, ALongTextKeepsItsLettersThroughTheEditor) {
  const LongTextMask& m = GetParam();
  Start(root_ + "ANGEBOTE/demo.qov");
  const auto form = [] { return road::ActiveFormClass(); };
  road::Walk walk;
  const auto openText = [&] {
    walk.act(std::string("Alt+V, ") + m.menuKey + ": the mask",
             [&] {
               road::Key('V', plat::kAlt);
               road::Key(m.menuKey);
             })
        .until("the mask", [&] { return form() == m.maskClass; })
        .act(std::string(m.number) + ", Tab, F5",
             [&] {
               road::Type(m.number);
               road::Key(plat::VK_TAB);
               road::Key(plat::VK_F5);
             })
        .until("the text", [&] { return form() == m.textClass; });
  };
  const auto throughTheEditor = [&](std::function<void()> typing) {
    walk.act("Editor", [] { EXPECT_TRUE(road::Click("Editor")); })
        .until("the text editor", [&] { return form() == "TFTextEditor"; })
        .act("typed in the editor", typing)
        .act("Ende", [] { EXPECT_TRUE(road::Click("Ende")); })
        .until("back in the text", [&] { return form() == m.textClass; });
  };
  std::vector<std::string> stored;
  const auto closeText = [&] {
    walk.act("Ende", [] { EXPECT_TRUE(road::Click("Ende")); })
        .until("the mask", [&] { return form() == m.maskClass; })
        .act("Escape stores", [] { road::Key(plat::VK_ESCAPE); })
        .act("Escape closes", [] { road::Key(plat::VK_ESCAPE); })
        .until("back in the document", [this] { return MainWindowActive(); })
        .check([&] { stored.push_back(m.stored(m.number)); });
  };
  openText();
  walk.act("the letters typed on the first line", [] {
    road::Type(
        "Gr\xC3\xBC\xC3\x9F"
        "e \xC3\x84\xC3\x96\xC3\x9C \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC");
  });
  closeText();
  openText();
  throughTheEditor([] {});
  closeText();
  openText();
  // "\xC3\xB1" (n with tilde), which code page 437 lacks, is refused.
  throughTheEditor([] {
    road::Key(plat::VK_HOME, plat::kCtrl);
    road::Type("\xC3\x9F\xC3\xB1\xC3\x84 \xE2\x82\xAC ");
  });
  closeText();
  EXPECT_TRUE(walk.run(10000));
  const std::string typed =
      "Gr\x81\xE1"
      "e \x8E\x99\x9A \x84\x94\x81 EUR";  // code page 437
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].substr(0, typed.size()), typed);
  EXPECT_EQ(stored[1], stored[0]) << "through the editor unchanged";
  EXPECT_EQ(stored[2].substr(0, 7 + typed.size()), "\xE1\x8E EUR " + typed) << "the change typed there";
}

INSTANTIATE_TEST_SUITE_P(
    Masks, LongTextRoadTest,
    ::testing::Values(LongTextMask{'2', "A0000001", "TFMaterial", "TLANGTEXT_M", StoredArticleTextLine},
                      LongTextMask{'1', "L1005", "TFLeistung", "TLANGTEXT_L", StoredServiceTextLine}),
    [](const ::testing::TestParamInfo<LongTextMask>& info) { return std::string(info.param.maskClass); });

// » Diverse, Adressen, a customer, F10: the Artikelnummer cell of the first
// empty row clicked, clicked again so that its editor opens, an article's
// number typed and Tab: the line shows the article's text and price, and
// Escape stores them in the customer's serial lines.
TEST_F(UserRoadTest, ANumberTypedIntoACellOpenedByClicksTakesItsArticle) {
  Start(root_ + "ANGEBOTE/demo.qov");
  std::string customer;
  int row = 0;
  std::string shownText, shownPrice;
  road::Walk walk;
  OpenSerialLines(walk);
  walk.act("the number cell of the first empty row clicked",
           [&] {
             ASSERT_NE(mask(), nullptr);
             customer = TrimBlanks(mask()->CustomerKey);
             auto& table = mask()->Tabelle();
             row = 1;
             while (!TrimBlanks(table.tbGetCellString(row, 1)).empty()) ++row;
             const plat::Rect cell = table.CellRect(row, 1);
             road::ClickControl(table, {cell.left + 4, (cell.top + cell.bottom) / 2});
           })
      .check([&] { EXPECT_FALSE(mask()->Tabelle().IsEditing()) << "the first click chooses the cell"; })
      .act("clicked again",
           [&] {
             auto& table = mask()->Tabelle();
             const plat::Rect cell = table.CellRect(row, 1);
             road::ClickControl(table, {cell.left + 4, (cell.top + cell.bottom) / 2});
           })
      .check([&] { EXPECT_TRUE(mask()->Tabelle().IsEditing()) << "the second opens its editor"; })
      .act("A0000005 typed", [] { road::Type("A0000005"); })
      .act("Tab", [] { road::Key(plat::VK_TAB); })
      .check([&] {
        auto& table = mask()->Tabelle();
        shownText = TrimBlanks(table.tbGetCellString(row, 2));
        shownPrice = TrimBlanks(table.tbGetCellString(row, 6));
      })
      .act("Escape stores", [] { road::Key(plat::VK_ESCAPE); });
  CloseSerialLines(walk);
  EXPECT_TRUE(walk.run());
  EXPECT_FALSE(shownText.empty()) << "the article's text shown";
  EXPECT_NE(shownPrice, "0.00") << "the article's price shown";

  ASSERT_FALSE(customer.empty());
  ASSERT_TRUE(masterdata::OpenCustomerSerialTables());
  masterdata::LoadCustomerSerialLines(masterdata::PaddedCustomerKey(customer));
  const auto line = masterdata::customerSerialTables().lines[row - 1];
  masterdata::CloseCustomerSerialTables();
  EXPECT_EQ(TrimBlanks(line.number), "A0000005");
  EXPECT_EQ(foundation::ConvertOemToAnsi(TrimBlanks(line.text)), shownText);
  EXPECT_GT(line.price.value(), 0);
}

// The serial lines as above, the article typed, with Tab or without; then
// one click into the same row's Menge and a digit: the digit goes into the
// clicked cell, and the article number, its text and its price stay as they
// were. (Tab takes the focus out of the table: the click brings it back as
// well; without Tab the table has it, in the number's editor.)
class TableClickRoadTest : public UserRoadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TableClickRoadTest, AClickIntoTheTableMovesTheTypingToTheClickedCell) {
  const bool tabFirst = GetParam();
  Start(root_ + "ANGEBOTE/demo.qov");
  const auto clickCell = [&](int row, int col) {
    auto& table = mask()->Tabelle();
    const plat::Rect cell = table.CellRect(row, col);
    road::ClickControl(table, {cell.left + 4, (cell.top + cell.bottom) / 2});
  };
  constexpr int kNumber = 1, kText = 2, kQuantity = 5, kPrice = 6;
  int row = 0;
  std::string text, price;
  road::Walk walk;
  OpenSerialLines(walk);
  walk.act("the number cell of the first empty row clicked twice",
           [&] {
             ASSERT_NE(mask(), nullptr);
             row = 1;
             while (!TrimBlanks(mask()->Tabelle().tbGetCellString(row, kNumber)).empty()) ++row;
             clickCell(row, kNumber);
           })
      .act("clicked again", [&] { clickCell(row, kNumber); })
      .act("A0000005 typed", [] { road::Type("A0000005"); });
  if (tabFirst) walk.act("Tab", [] { road::Key(plat::VK_TAB); });
  walk.act("the Menge cell of the row clicked once", [&] { clickCell(row, kQuantity); })
      .check([&] {
        auto& table = mask()->Tabelle();
        text = TrimBlanks(table.tbGetCellString(row, kText));
        price = TrimBlanks(table.tbGetCellString(row, kPrice));
      })
      .act("2 typed", [] { road::Type("2"); })
      .act("Tab", [] { road::Key(plat::VK_TAB); })
      .check([&] {
        auto& table = mask()->Tabelle();
        EXPECT_EQ(TrimBlanks(table.tbGetCellString(row, kNumber)), "A0000005");
        EXPECT_EQ(TrimBlanks(table.tbGetCellString(row, kText)), text);
        EXPECT_EQ(TrimBlanks(table.tbGetCellString(row, kPrice)), price);
        EXPECT_EQ(TrimBlanks(table.tbGetCellString(row, kQuantity)), "2.00");
      })
      .act("Escape stores", [] { road::Key(plat::VK_ESCAPE); });
  CloseSerialLines(walk);
  EXPECT_TRUE(walk.run());
  EXPECT_FALSE(text.empty()) << "the article's text shown";
}

INSTANTIATE_TEST_SUITE_P(LeavingTheNumber, TableClickRoadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "ByTab" : "ByTheClick");
                         });

// On a 1280 x 1024 screen under a window manager with a title bar, qov's
// main window opens with its frame on the screen: its caption can be seen
// and the window dragged by it; the material list shown on the screen does
// too.
TEST_F(UserRoadTest, TheMainWindowAndTheTextBrowserOpenWithTheirFramesOnTheScreen) {
  apps::testing::ScreenWithFrames screen;
  documents::TFQov& window = Start(root_ + "ANGEBOTE/demo.qov");
  EXPECT_EQ(screen.FrameOffScreen(window), "");
  EXPECT_GE(window.height(), 900) << "the window still takes the screen's height";
  road::Walk walk;
  walk.act("Alt+M, L: the material list",
           [] {
             road::Key('M', plat::kAlt);
             road::Key('L');
           })
      .until("its choices", [] { return road::ActiveFormClass() == "TM_LISTE"; })
      .act("Alt+B: Beginn", [] { road::Key('B', plat::kAlt); })
      .until("the output", [] { return road::ActiveFormClass() == "TDWAHLLIS"; })
      .act("Alt+B: Bildschirm, Alt+O",
           [] {
             road::Key('B', plat::kAlt);
             road::Key('O', plat::kAlt);
           })
      .until("the text browser", [] { return road::ActiveFormClass() == "TTEXTBROW"; })
      .check([&] { EXPECT_EQ(screen.FrameOffScreen(*plat::Application::instance().activeForm()), ""); })
      .act("Ende", [] { EXPECT_TRUE(road::Click("Ende")); })
      .until("back in the document", [this] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
}

// Material, Liste printed to "Bildschirm": the text browser pages at the
// first key, its line shown below; Ctrl+End reaches the last line; the
// caret moved down past the window's end leaves no mark where it passed.
TEST_F(UserRoadTest, TheListShownOnTheScreenPagesFromTheFirstKey) {
  Start(root_ + "ANGEBOTE/demo.qov");
  const auto form = [] { return road::ActiveFormClass(); };
  const auto viewer = []() -> forms::TWidTextFileViewer& {
    auto* browser = dynamic_cast<output::TTEXTBROW*>(plat::Application::instance().activeForm());
    if (!browser) throw std::runtime_error("no text browser active");
    return *browser->Viewer;
  };
  const auto lineShown = [](int line) {
    return road::ActiveWindowText().find("Zeile   : " + std::to_string(line) + "\n") != std::string::npos;
  };
  int page = 0;
  constexpr int kRowsPassed = 30;
  road::Walk walk;
  walk.act("Alt+M, L: the material list",
           [] {
             road::Key('M', plat::kAlt);
             road::Key('L');
           })
      .until("its choices", [&] { return form() == "TM_LISTE"; })
      .act("Alt+B: Beginn", [] { road::Key('B', plat::kAlt); })
      .until("the output", [&] { return form() == "TDWAHLLIS"; })
      .act("Alt+B: Bildschirm, Alt+O",
           [] {
             road::Key('B', plat::kAlt);
             road::Key('O', plat::kAlt);
           })
      .until("the text browser", [&] { return form() == "TTEXTBROW"; })
      .check([&] {
        page = viewer().VisibleLines() - 1;  // one line stays in view
        ASSERT_GT(viewer().LineCount(), 2 * page) << "a list of several pages";
      })
      .act("PgDn", [] { road::Key(plat::VK_NEXT); })
      .check([&] {
        EXPECT_EQ(viewer().TopLine(), page) << "the first key pages";
        EXPECT_EQ(viewer().Caret().line, page);
      })
      .until("its line shown", [&] { return lineShown(page + 1); })
      .act("Ctrl+End", [] { road::Key(plat::VK_END, plat::kCtrl); })
      .check([&] { EXPECT_EQ(viewer().Caret().line, viewer().LineCount() - 1) << "the end"; })
      .until("the last line shown", [&] { return lineShown(viewer().LineCount()); })
      .act("Ctrl+Home", [] { road::Key(plat::VK_HOME, plat::kCtrl); });
  // Down past the window's end, key by key, the screen painted in between.
  for (int k = 0; k < kRowsPassed; ++k) walk.act("Down", [] { road::Key(plat::VK_DOWN); });
  walk.check([&] {
        forms::TWidTextFileViewer& v = viewer();
        ASSERT_EQ(v.Caret().line, kRowsPassed);
        ASSERT_GT(v.TopLine(), 0) << "the view scrolled";
        // What the screen holds against the viewer painted afresh, but for
        // the caret's own row.
        const plat::Image shown = road::OnScreen(v);
        const plat::Image fresh = v.grab();
        ASSERT_FALSE(shown.empty());
        const int caretRow = v.Caret().line - v.TopLine();
        for (int row = 0; row < v.VisibleLines(); ++row) {
          if (row == caretRow) continue;
          const int y = row * v.LineHeight() + v.LineHeight() / 2;
          for (int x = 0; x < forms::TWidBaseViewer::kMargin + 2 * v.CharWidth(); ++x)
            ASSERT_EQ(shown.pixel(x, y), fresh.pixel(x, y)) << "row " << row << ", x " << x;
        }
      })
      .act("Ende", [] { EXPECT_TRUE(road::Click("Ende")); })
      .until("back in the document", [this] { return MainWindowActive(); });
  EXPECT_TRUE(walk.run());
}

}  // namespace
