// The material-factor costing dialog: its grid of material lines over the
// costing head, and the re-costing from the lines.

#include "costing/factordialog.h"

#include <gtest/gtest.h>

#include "costing/costingcommands.h"
#include "costing/factorcosting.h"
#include "costing/masterfilelookup.h"
#include "costing/positioncosting.h"
#include "costing/tests/costing_fixture.h"
#include "costing/tests/masterfiles_fixture.h"
#include "documents/commandtable.h"
#include "forms/widentry.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"
#include "masterdata/articlefile.h"
#include "masterdata/servicefile.h"
#include "output/crt.h"
#include "output/crtview.h"
#include "platform/drag.h"

namespace costing {
namespace {

using documents::kEquipmentEk;
using documents::kEquipmentVk;
using documents::kLabourEk;
using documents::kLabourVk;
using documents::kMaterialEk;
using documents::kMaterialVk;
using documents::kTimeMinutes;
using testing::R;

// Tests the calculation without a dialog: rows are written straight into the shared table, and the
// results are read from the current position record. The dialog tests below derive from this class
// and reuse its helpers.
class FactorLinesTest : public testing::CostingTest {
 protected:
  void SetUp() override {
    CostingTest::SetUp();
    ClearMaterialLines();
  }
  // The costing acts on the line under the cursor, so line, row and the line that was read have to
  // agree.
  static void Cursor(int line) {
    documents::editor().CursorLine = line;
    documents::editor().CursorRow = line;
    documents::ReadLine(line);
  }
  // Overwrites the four fields of a row. Leaving out the text clears it, so a row can be reused
  // within a test without keeping its old formula.
  static void Row(int r, const ShortStr& number, Extended quantity, Extended price,
                  const ShortStr& text = "") {
    MaterialLine& l = materialLines().rows[r];
    l.number = number;
    l.quantity = Real48(quantity);
    l.price = Real48(price);
    l.text = text;
  }
  static const MaterialLine& Line(int r) { return materialLines().rows[r]; }
  static documents::PositionRecord& Buffer() { return documents::lineStore().CurrentPositionRecord; }
  // Position 1 (quantity 4) in the buffer: 12 minutes of labour for 10.00,
  // material at 25 % and equipment at 10 %.
  static void OnPosition() {
    // The values stand in the order labour, material, equipment, with sales before purchase. The
    // markups follow from them: 5 / 4 = 1.25 for material and 11 / 10 = 1.10 for equipment.
    CostedPosition(1, 1, "S1", 4, {10, 5, 11, 0}, {6, 4, 10, 0});
    Position(1).setValue(kTimeMinutes, 12);
    Cursor(1);
    // The record is read after the minutes have been set and before the derived values are worked
    // out, because the derivation starts from what is in the buffer.
    documents::ReadPositionRecord(1);
    DerivePositionCostingValues();
  }
};

TEST_F(FactorLinesTest, MaterialLabourAndEquipmentLines) {
  // Just the labour article is needed in the master data. The rows bring their own prices, but a
  // labour row holds the sales price 0.8, and the purchase price 0.5 has to be looked up.
  master_.Article("l-M", 0.5L, 0.8L);
  OnPosition();
  Row(1, "M1", 2, 3.5L);
  Row(2, "l-M", 30, 0.8L);
  Row(3, "g-K", 1, 20);
  Row(4, "*Hinweis", 5, 5);
  // The number's prefix decides where a row counts: "l-" is labour, "g-" equipment, "*" a comment
  // that is not costed, and a plain number is material.
  RecalculateFromMaterialLines();
  // 2 x 3.5 = 7 and, with 25 % markup, 8.75; the comment row would have added 25.
  EXPECT_EQ(Buffer().value(kMaterialEk), 7);
  EXPECT_EQ(Buffer().value(kMaterialVk), R(8.75L));
  EXPECT_EQ(Buffer().value(kEquipmentEk), 20);
  EXPECT_EQ(Buffer().value(kEquipmentVk), 22);
  EXPECT_EQ(Buffer().value(kTimeMinutes), 30);
  EXPECT_EQ(Buffer().value(kLabourVk), 24);
  EXPECT_EQ(Buffer().value(kLabourEk), 15);
  // 24 labour + 8.75 material + 22 equipment. This is the price of one unit, so the position
  // quantity 4 does not enter.
  EXPECT_EQ(UnitPrice(1), R(54.75L));
}

TEST_F(FactorLinesTest, WithoutLabourLinesTheLabourStays) {
  OnPosition();
  // The table is empty here. Material and equipment fall to 0, since they come entirely from rows,
  // while labour keeps the position's values until a labour row replaces them, which leaves 10 as
  // the unit price.
  RecalculateFromMaterialLines();
  EXPECT_EQ(Buffer().value(kLabourVk), 10);
  EXPECT_EQ(Buffer().value(kTimeMinutes), 12);
  EXPECT_EQ(Buffer().value(kMaterialEk), 0);
  EXPECT_EQ(Buffer().value(kEquipmentVk), 0);
  EXPECT_EQ(UnitPrice(1), 10);
}

TEST_F(FactorLinesTest, FormulaRows) {
  master_.Article("4711", 4, 9).text1 = "Schraube";
  OnPosition();
  Row(1, "M1", 1, 1);
  // In a "#" row the text is the formula and the quantity a factor. The product goes into the row
  // above, replacing its quantity.
  Row(2, "#", 1.5L, 0, "2*3");
  Row(3, "M2", 1, 1);
  // Stands for the inverse of the position quantity, whatever the case and the blanks around it: 2
  // x 1/4 = 0.5.
  Row(4, "#", 2, 0, " 1/PosMenge ");
  Row(5, "X", 1, 1, "alt");
  // "##" calculates an article number in place of a quantity: 4700 + 11 names article 4711, and
  // the row above then takes its text and its purchase price 4.
  Row(6, "##", 1, 0, "4700+11");
  RecalculateFromMaterialLines();
  EXPECT_EQ(Line(1).quantity.value(), 9);  // 6 x 1.5
  EXPECT_EQ(Line(3).quantity.value(), R(0.5L));
  EXPECT_EQ(Line(5).number, "4711");
  EXPECT_EQ(Line(5).text, "Schraube ");
  EXPECT_EQ(Line(5).price.value(), 4);
  // A formula that does not evaluate gives 0.
  Row(2, "#", 1.5L, 0, "2*(");
  RecalculateFromMaterialLines();
  // The row's 9 is not kept when the formula fails, so the line drops out of the sum.
  EXPECT_EQ(Line(1).quantity.value(), 0);
  // With no position quantity the row above stays.
  documents::SetLineQuantity(1, 2, 0);
  // A fresh 7 in place of the calculated 0.5 shows that the row is left alone and not set to 0.
  Row(3, "M2", 7, 1);
  RecalculateFromMaterialLines();
  EXPECT_EQ(Line(3).quantity.value(), 7);
}

TEST_F(FactorLinesTest, AnUnknownNumberGivesNoTextAndNoPrice) {
  Row(1, "NIX", 1, 5, "alter Text");
  // The old text and price are wiped as well, so a row never shows an article's data under a
  // number that does not belong to it.
  EXPECT_FALSE(FillMaterialLineFromArticle(1));
  EXPECT_EQ(Line(1).text, "");
  EXPECT_EQ(Line(1).price.value(), 0);
}

// ---- the dialog ----

class FactorDialogTest : public FactorLinesTest {
 protected:
  void SetUp() override {
    FactorLinesTest::SetUp();
    // Ties the costing to the command numbers; RunCommandOperation(108) below depends on it.
    RegisterCostingOperations();
    master_.Article("A1", 10, 15).text1 = "Kabel";
    master_.Article("A2", 2, 3).text1 = "Rohr";
    // 25 / 20 gives the markup 1.25 that the sales values in the dialog tests are built on.
    CostedPosition(1, 1, "S1", 2, {0, 25, 0, 0}, {0, 20, 0, 0});
    Position(1).materials = {testing::Node("A1", 2, 10)};
    Cursor(1);
  }
  // The cast is to a reference, so a form of another class throws here and does not go on as a
  // null pointer.
  static TK_Matfaktor& Form(plat::Form& f) { return dynamic_cast<TK_Matfaktor&>(f); }
  static Extended Shown(plat::Form& f, int tag) {
    return dynamic_cast<forms::TWidBaseEntryField&>(plat::ui::requireTag(f, tag)).GetFieldAsExtended();
  }
  // Focuses the grid on a cell.
  static void IntoCell(TK_Matfaktor& f, int row, int col) {
    f.Grid().setFocus();
    plat::ui::pump();
    // An open edit is ended before the active cell moves and a new one is started afterwards, so
    // that the keys typed next land in the chosen cell.
    f.Grid().StopCellEditing(true);
    f.Grid().MoveActiveCell(row, col);
    f.Grid().StartCellEditing();
    plat::ui::pump();
  }
};

TEST_F(FactorDialogTest, ANumberTypedIntoTheGridFillsItsRowAndRecosts) {
  std::string caption, heading;
  // The start values are the opposite of what is expected, so the checks after the dialog also
  // fail if the form callback never ran.
  bool numbersBefore = true, numbersInGrid = false;
  Extended materialEk = 0;
  // The callback has to be registered first, because the command runs the dialog until it is
  // closed. The callback itself closes it with the button tagged 10.
  boxes_.onForm("TK_Matfaktor", [&](plat::Form& f) {
    TK_Matfaktor& m = Form(f);
    caption = f.caption();
    numbersBefore = plat::ui::requireTag(f, 12).enabled();
    IntoCell(m, 2, 0);
    numbersInGrid = plat::ui::requireTag(f, 12).enabled();
    plat::ui::type("A2");
    // Leaving the number cell is what triggers the lookup, so text and price are there before a
    // quantity has been entered.
    plat::ui::key(plat::VK_TAB);
    EXPECT_EQ(Line(2).number, "A2");
    EXPECT_EQ(Line(2).text, "Rohr ");
    // The columns are number, text, quantity and price, counted from 0. The text is filled from
    // the article, and the cursor skips it.
    EXPECT_EQ(m.Grid().ActiveCol(), 2);  // past the text
    EXPECT_EQ(m.Grid().tbGetCellString(2, 1), "Rohr ");
    EXPECT_EQ(m.Grid().tbGetCellString(2, 3), "      2.00");
    plat::ui::type("3");
    plat::ui::key(plat::VK_TAB);
    // The head field shows the new material sum while the dialog is still open.
    materialEk = Shown(f, 103);
    plat::ui::clickTag(f, 10);
  });
  ASSERT_TRUE(documents::RunCommandOperation(108));
  EXPECT_EQ(caption,
            "Kalkulation einer Position \xFC"
            "ber Materialfaktoren");
  EXPECT_FALSE(numbersBefore);
  EXPECT_TRUE(numbersInGrid);
  EXPECT_EQ(materialEk, 26);  // 2 x 10 + 3 x 2
  EXPECT_EQ(Vk(1, kMaterialEk), 26);
  EXPECT_EQ(Vk(1, kMaterialVk), R(32.5L));
  EXPECT_EQ(UnitPrice(1), R(32.5L));
  // At least two, because an empty node may close the list after the filled ones.
  ASSERT_GE(Position(1).materials.size(), 2u);
  EXPECT_EQ(Position(1).materials[1].name.str(), "A2");
}

TEST_F(FactorDialogTest, EndKeepsTheEditedCell) {
  boxes_.onForm("TK_Matfaktor", [&](plat::Form& f) {
    IntoCell(Form(f), 1, 2);
    plat::ui::type("5");
    // The button is pressed with the cell still in edit mode. The typed 5 must reach the line
    // before the costing: 5 x 10 = 50, with the markup 62.50.
    plat::ui::clickTag(f, 10);
  });
  CostByMaterialFactors();
  EXPECT_EQ(Line(1).quantity.value(), 5);
  EXPECT_EQ(Vk(1, kMaterialEk), 50);
  EXPECT_EQ(UnitPrice(1), R(62.5L));
}

TEST_F(FactorDialogTest, F2PicksAnArticleAndF10SetsTheInverseQuantity) {
  std::vector<int> kinds;
  costingServices().pickers.pickArticle = [&](plat::Component*, int kind) {
    kinds.push_back(kind);
    return ShortStr("A2");
  };
  boxes_.onForm("TK_Matfaktor", [&](plat::Form& f) {
    TK_Matfaktor& m = Form(f);
    plat::ui::focusTag(f, 103);
    // Had this key opened the picker, the list of kinds checked at the end would have two entries.
    plat::ui::key(plat::VK_F2);  // outside the grid: nothing
    IntoCell(m, 3, 0);
    plat::ui::key(plat::VK_F2);
    EXPECT_EQ(Line(3).number, "A2");
    EXPECT_EQ(Line(3).price.value(), 2);
    EXPECT_TRUE(m.TableHasFocus());
    plat::ui::key(plat::VK_F10);
    // The position quantity is 2, so the row gets 1 / 2. The sum becomes 2 x 10 + 0.5 x 2 = 21.
    EXPECT_EQ(Line(3).quantity.value(), R(0.5L));
    EXPECT_EQ(Shown(f, 103), 21);
    plat::ui::clickTag(f, 10);
  });
  boxes_.onMessage({.textContains = "Kalkulierte Menge auf 1 / Positions-Menge setzen?"},
                   plat::ModalResult::Yes);
  CostByMaterialFactors();
  EXPECT_EQ(kinds, std::vector<int>{1});
  EXPECT_EQ(Vk(1, kMaterialEk), 21);
}

TEST_F(FactorDialogTest, F10WithoutPositionQuantity) {
  // With quantity 0 there is no inverse to form: F10 then shows a notice in place of its question,
  // and the row keeps its 2.
  documents::SetLineQuantity(1, 2, 0);
  boxes_.onForm("TK_Matfaktor", [&](plat::Form& f) {
    IntoCell(Form(f), 1, 2);
    plat::ui::key(plat::VK_F10);
    plat::ui::clickTag(f, 10);
  });
  boxes_.onMessage({.text = "Positionsmenge ist Null!"}, plat::ModalResult::Ok);
  CostByMaterialFactors();
  EXPECT_EQ(Line(1).quantity.value(), 2);
}

TEST_F(FactorDialogTest, TheCursorPassesTheTextAndWrapsAtTheRowEnds) {
  std::vector<std::pair<int, int>> cells;
  int focusedTag = 0, rowLimit = 0;
  boxes_.onForm("TK_Matfaktor", [&](plat::Form& f) {
    TK_Matfaktor& m = Form(f);
    rowLimit = m.Grid().RowLimit();
    EXPECT_EQ(m.Grid().font().name(), "Fixedsys");
    EXPECT_TRUE(m.Grid().font().isFixedPitch());
    // Notes the active cell after a step; the four entries are compared in one go once the dialog
    // is closed.
    auto at = [&] { cells.emplace_back(m.Grid().ActiveRow(), m.Grid().ActiveCol()); };
    IntoCell(m, 2, 0);
    const auto right = [] { plat::ui::key(plat::VK_TAB); };
    const auto left = [] { plat::ui::key(plat::VK_TAB, plat::kShift); };
    right();
    at();  // past the text
    left();
    at();
    left();
    at();  // the price of the row above
    right();
    at();  // the number of the next row
    IntoCell(m, 1, 0);
    // There is no row above the first, so stepping back from its number leaves the grid for the
    // control tagged 111.
    left();
    plat::ui::pump();
    if (auto* c = f.activeControl()) focusedTag = c->tag();
    plat::ui::clickTag(f, 10);
  });
  CostByMaterialFactors();
  // Row 0 holds the headings, which is why the material lines start at row 1 in grid and table
  // alike.
  EXPECT_EQ(rowLimit, kMaterialLines + 1);  // the headings and 213 lines
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{2, 2}, {2, 0}, {1, 3}, {2, 0}}));
  EXPECT_EQ(focusedTag, 111);
}

TEST_F(FactorDialogTest, ThePopupMenuSearchesOnlyInTheGrid) {
  std::vector<int> kinds;
  costingServices().pickers.pickArticle = [&](plat::Component*, int kind) {
    kinds.push_back(kind);
    return ShortStr();
  };
  boxes_.onForm("TK_Matfaktor", [&](plat::Form& f) {
    TK_Matfaktor& m = Form(f);
    IntoCell(m, 1, 2);
    // The click goes to the text cell while the quantity cell is active, so the menu does not
    // depend on hitting the edited cell.
    const plat::Rect cell = m.Grid().CellRect(1, 1);
    plat::ui::mouseDown(m.Grid(), {cell.left + 2, cell.top + 2}, plat::MouseButton::Right);
    plat::ui::mouseUp(m.Grid(), {cell.left + 2, cell.top + 2}, plat::MouseButton::Right);
    plat::ui::clickTag(f, 10);
  });
  // The chosen menu entry calls the picker with kind 2, whereas F2 in the number cell calls it
  // with 1. The empty answer stands for nothing picked.
  boxes_.onPopup("Suche nach &Suchbegriff");
  CostByMaterialFactors();
  EXPECT_EQ(kinds, std::vector<int>{2});
}

TEST_F(FactorDialogTest, DragMessagesSwitchTheGridAndOnlyTheScreenMayDrop) {
  output::TCrt crt;
  bool accepted = false, refused = true;
  int target = -1;
  boxes_.onForm("TK_Matfaktor", [&](plat::Form& f) {
    TK_Matfaktor& m = Form(f);
    IntoCell(m, 1, 2);
    auto& app = plat::Application::instance();
    // Posted messages wait in the queue, so the checks need the pump that follows.
    app.postMessage(m, {.id = kMsgDragMode, .w = 1});
    plat::ui::pump();
    // In drag mode the cell editor is closed and whole rows are marked, even without focus, so
    // that the grid can show a row as the target.
    EXPECT_FALSE(m.Grid().IsEditing());
    EXPECT_TRUE(m.Grid().Options() & forms::otoBrowseRow);
    EXPECT_FALSE(m.Grid().Options() & forms::otoAlwaysEditing);
    EXPECT_EQ(m.Grid().Colors().ActiveUnfocused, plat::clHighlight);
    output::CrtView screen(nullptr, crt);
    const plat::Rect row2 = m.Grid().CellRect(2, 0);
    plat::beginDrag(screen);
    // The same point is tried with two sources. The screen view is accepted and row 2 becomes the
    // target; an entry field is refused.
    accepted = plat::dragOver(m.Grid(), {row2.left + 3, row2.top + 3});
    target = m.DragTargetRow();
    plat::cancelDrag();
    plat::beginDrag(plat::ui::requireTag(f, 103));
    refused = !plat::dragOver(m.Grid(), {row2.left + 3, row2.top + 3});
    plat::cancelDrag();
    app.postMessage(m, {.id = kMsgDragMode, .w = 2});
    plat::ui::pump();
    EXPECT_TRUE(m.Grid().Options() & forms::otoAlwaysEditing);
    EXPECT_FALSE(m.Grid().Options() & forms::otoBrowseRow);
    EXPECT_EQ(m.Grid().Colors().ActiveUnfocused, plat::clWindow);
    // Leaving drag mode also resets the target to 0, the heading row, which stands for no target.
    EXPECT_EQ(m.DragTargetRow(), 0);
    // 0x402 frees the object it carries.
    auto* object = new plat::Component(nullptr);
    // The reference turns empty when its object is destroyed, so it can be tested after the
    // delete, where a plain pointer would dangle.
    plat::Ref<plat::Component> ref(object);
    app.postMessage(m, {.id = kMsgFreeObject, .lCtl = object});
    plat::ui::pump();
    EXPECT_FALSE(ref);
    plat::ui::clickTag(f, 10);
  });
  CostByMaterialFactors();
  EXPECT_TRUE(accepted);
  EXPECT_EQ(target, 2);
  EXPECT_TRUE(refused);
}

// ---- on real master files ----

class FactorMasterFilesTest : public FactorDialogTest {
 protected:
  void SetUp() override {
    FactorDialogTest::SetUp();
    // The files are started after the base set-up, and the lookups are installed once they exist,
    // so that numbers typed into the grid are searched in the article file.
    ASSERT_TRUE(files_.Start());
    InstallMasterDataLookups();
    masterdata::OpenArticleFile();
    // The record is cleared before it is filled, so that fields not set here carry nothing over
    // from an earlier article.
    masterdata::ClearArticleRecord();
    auto& a = masterdata::articleState().main;
    a.text1 = "Kupferrohr 15 mm";
    a.text2 = "hart, in Stangen, 5 m lang";
    masterdata::SetChars(a.unit, "m");
    a.purchasePrice = Real48(10.0L);
    a.salesPrice = Real48(15.0L);
    ASSERT_TRUE(masterdata::SaveArticle("CU-15"));
    masterdata::ReleaseArticleFile();
  }
  void TearDown() override {
    // Stopped before the base class is torn down, the reverse of the order in SetUp.
    files_.Stop();
    FactorDialogTest::TearDown();
  }
  testing::InstalledMasterFiles files_;
};

TEST_F(FactorMasterFilesTest, ANumberFromTheArticleFileAndTheServiceWithItsLines) {
  Position(1).kind = documents::kPercentPosition;
  // A service number that is not yet on file, so finding it later proves that the dialog created
  // it.
  Position(1).number = "S-NEU";
  bool tall = false;
  boxes_.onForm("TK_Matfaktor", [&](plat::Form& f) {
    TK_Matfaktor& m = Form(f);
    IntoCell(m, 2, 0);
    plat::ui::type("CU-15");
    plat::ui::key(plat::VK_TAB);
    plat::ui::type("4");
    plat::ui::key(plat::VK_TAB);
    // The row height is read while the form exists; only the result is kept for the check after
    // closing.
    tall = m.LongTexts() && m.Grid().Rows().DefaultHeight() == 35;
    m.Grid().StopCellEditing(true);
    // Back on the number of the new row, so that the mask opens for CU-15 and not for the article
    // in row 1.
    m.Grid().MoveActiveCell(2, 0);
    plat::ui::key(plat::VK_F5);
    plat::ui::key(plat::VK_F9);
    plat::ui::clickTag(f, 10);
  });
  std::string maskArticle;
  bool maskFileOpen = false;
  costingServices().pickers.showArticleMask = [&](plat::Component*, bool fileOpen) {
    maskFileOpen = fileOpen;
    // The text is copied while the mask is up, because the article record is shared and may hold
    // something else once the dialog has ended.
    maskArticle = masterdata::articleState().main.text1.str();
  };
  boxes_.onMessage({.text = "Kalkulation in Stammdaten uebernehmen?"}, plat::ModalResult::Yes);
  CostByMaterialFactors();
  EXPECT_EQ(maskArticle, "Kupferrohr 15 mm");
  EXPECT_TRUE(maskFileOpen);
  EXPECT_EQ(Line(2).text, "m Kupferrohr 15 mm hart, in Stangen, 5 m lang");
  EXPECT_TRUE(tall);
  EXPECT_EQ(Vk(1, kMaterialEk), 60);  // 2 x 10 + 4 x 10
  masterdata::OpenServiceFile();
  masterdata::FindServiceByNumber("S-NEU", false);
  ASSERT_TRUE(masterdata::serviceState().found);
  // The service takes over the purchase sum of the material, 60, along with the two lines that
  // produced it.
  EXPECT_EQ(masterdata::serviceState().record.materialCost.value(), 60);
  const auto& lines = masterdata::serviceState().articleTable;
  // Numbers in the record are compared without their padding blanks.
  EXPECT_EQ(foundation::TrimBlanks(lines[0].number), "A1");
  EXPECT_EQ(foundation::TrimBlanks(lines[1].number), "CU-15");
  EXPECT_EQ(lines[1].quantity.value(), 4);
}

}  // namespace
}  // namespace costing
