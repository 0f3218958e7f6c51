/*
 * Builds a form from a declaration and checks the live table, array editor and notebook, then
 * writes the table back into a declaration and compares. Cells are linked to columns by name,
 * either within the form or through the name of another open form. The last test runs the form
 * modally and follows the flags that say where the focus is.
 */
#include "forms/widgetdecl.h"

#include <gtest/gtest.h>

#include "forms/tableopt.h"
#include "forms/widarray.h"
#include "forms/widnote.h"
#include "forms/widtcpic.h"
#include "platform/testsupport/harness.h"

namespace forms {
namespace {

TableDecl ArticleTable() {
  TableDecl t;
  t.rowLimit = 213;
  t.lockedRows = 1;
  t.lockedCols = 0;
  t.defaultRowHeight = 18;
  // A row gives its index, whether it is hidden, and its height, where -1 stands for the default
  // height of 18.
  t.rowData = {{5, true, -1}, {7, false, 40}};
  // The three columns cover the three outcomes of a name lookup: a plain name, a name qualified
  // with the form itself, and a name that no cell has.
  t.colData = {
      {120, false, "WidTCPictureField1"}, {200, false, "TDeklTest.WidTCString1"}, {80, false, "Unbekannt"}};
  t.cellData = {"WidTCPictureField1", "WidTCString1"};
  t.lockedRowsCell = "WidTCColHead1";
  t.cells = {{.kind = CellDecl::Kind::ProgramPicture,
              .name = "WidTCPictureField1",
              .dataType = pftString,
              .field = {.maxLength = 18}},
             {.kind = CellDecl::Kind::String, .name = "WidTCString1", .field = {.maxLength = 40}},
             {.kind = CellDecl::Kind::ColHead,
              .name = "WidTCColHead1",
              .headings = {"Artikel-Nr.", "Bezeichnung", "Menge"}}};
  return t;
}

class TDeklTest : public TEntryForm {
 public:
  // Static because the constructor calls it to make the argument for its base class, before the
  // object itself exists.
  static FormDecl Declaration(TableDecl table) {
    return FormDecl{"TDeklTest",
                    "Deklaration",
                    0,
                    0,
                    plat::FormBorder::Dialog,
                    {decl::Field(100, "Name", pftString, {.maxLength = 10}),
                     decl::Table(0, "WidTable1", std::move(table)),
                     decl::ArrayEditor(101, "Feld101",
                                       {.dataType = pftString, .field = {.maxLength = 44}, .numItems = 20}),
                     decl::Notebook("WidNotebook1",
                                    {.pages = {"&Allgemein", "&Speziell"}, .pageControls = {{"Feld100"}}}),
                     decl::Button(1, "&Ok", true), decl::Button(2, "&Abbruch")}};
  }
  explicit TDeklTest(plat::Component* owner, TableDecl table = ArticleTable())
      : TEntryForm(owner, Declaration(std::move(table))) {}
};

TEST(WidgetDeclarations, FormsBuildTablesArrayEditorsAndNotebooks) {
  TDeklTest form(nullptr);
  auto* table = dynamic_cast<TWIDTable*>(form.findComponent("WidTable1"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->RowLimit(), 213);
  EXPECT_EQ(table->ColCount(), 3);
  EXPECT_TRUE(table->Rows().GetHidden(5));
  EXPECT_EQ(table->Rows().GetHeight(7), 40);
  EXPECT_EQ(table->Rows().GetHeight(8), 18);
  EXPECT_NE(dynamic_cast<TWIDTCPictureField*>(table->Columns().DefaultCell(0)), nullptr);
  EXPECT_NE(dynamic_cast<TWidTCString*>(table->Columns().DefaultCell(1)), nullptr);
  EXPECT_EQ(table->Columns().DefaultCell(2), nullptr);  // an unknown name leaves the column without one
  EXPECT_NE(dynamic_cast<TWidTCColHead*>(table->LockedRowsCell()), nullptr);
  auto* editor = dynamic_cast<entryform::TWidPictureArrayEditor*>(form.FindTag(101));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->MaxLength(), 44);
  EXPECT_EQ(editor->NumItems(), 20);
  auto* nb = dynamic_cast<TWidNotebook*>(form.findComponent("WidNotebook1"));
  ASSERT_NE(nb, nullptr);
  EXPECT_EQ(nb->PageCount(), 2);
  // The notebook's pageControls list "Feld100", the field with tag 100, under the first page, so
  // building the form has to move it there.
  EXPECT_EQ(dynamic_cast<plat::Control*>(form.FindTag(100))->parent(), nb->Page(0));

  // Written back in the same structure.
  const TableDecl stored = StoreTable(*table);
  EXPECT_EQ(stored.rowLimit, 213);
  EXPECT_EQ(stored.defaultRowHeight, 18);
  // Only the rows that differ from the defaults are written, not all 213.
  EXPECT_EQ(stored.rowData, (std::vector<RowDecl>{{5, true, -1}, {7, false, 40}}));
  // Names come back in normal form: the form's own prefix is dropped, and the name that matched
  // nothing becomes empty.
  EXPECT_EQ(stored.colData,
            (std::vector<ColumnDecl>{
                {120, false, "WidTCPictureField1"}, {200, false, "WidTCString1"}, {80, false, ""}}));
  EXPECT_EQ(stored.lockedRowsCell, "WidTCColHead1");
  // Two names were declared, but three come back, as many as there are columns.
  EXPECT_EQ(stored.cellData.size(), 3u);
}

TEST(WidgetDeclarations, ARowPastTheLimitFailsWhenTheFormIsBuilt) {
  TableDecl t = ArticleTable();
  // Row indexes start at 0, so with a limit of 213 the last valid row is 212 and this is the first
  // one past it.
  t.rowData.push_back({213, true, -1});
  EXPECT_THROW(TDeklTest form(nullptr, t), EWidTable);
}

TEST(WidgetDeclarations, CellsOfAnotherOpenFormAndOfNumberedCopies) {
  // Declared before the tested form and so destroyed after it: the table's column refers to a cell
  // that this form owns.
  plat::Form other(nullptr);
  other.setName("Zellen_2");  // a numbered copy of "Zellen"
  (new TWidTCString(&other))->setName("WidTCString1");
  TableDecl t = ArticleTable();
  // Without cells of its own the form can find "WidTCString1" only in the other form. The locked
  // rows cell named one of the removed cells, so it is cleared too.
  t.cells.clear();
  t.lockedRowsCell.clear();
  t.colData = {{100, false, "Zellen.WidTCString1"}};
  t.cellData.clear();
  TDeklTest form(nullptr, t);
  auto* table = dynamic_cast<TWIDTable*>(form.findComponent("WidTable1"));
  EXPECT_EQ(table->Columns().DefaultCell(0), other.findComponent("WidTCString1"));
  // Storing writes the actual name of the open form, number included, not the "Zellen" it was
  // declared with.
  EXPECT_EQ(StoreTable(*table).colData[0].defaultCell, "Zellen_2.WidTCString1");
}

TEST(WidgetDeclarations, InTableFollowsTheFocusThroughTheCellEditors) {
  plat::ModalScript script;
  // Registered before ExecuteForm, which doesn't return until the form closes; the steps run while
  // it is open.
  script.onForm("TDeklTest", [](plat::Form& f) {
    auto& form = dynamic_cast<TDeklTest&>(f);
    // F2 maps to ccTableEdit in this table and to nothing in the default one, so without it the
    // key would not open the cell editor.
    form.Controller().EntryCommands.FindCommandTable("Grid")->Active = true;
    auto* table = dynamic_cast<TWIDTable*>(form.findComponent("WidTable1"));
    auto* notebook = dynamic_cast<TWidNotebook*>(form.findComponent("WidNotebook1"));
    notebook->SetPageIndex(1);  // the name field lies on the first page
    table->setFocus();
    plat::ui::pump();
    EXPECT_TRUE(form.InTable);
    plat::ui::key(plat::VK_F2);  // into the cell editor: still in the table
    plat::ui::pump();
    EXPECT_TRUE(table->IsEditing());
    EXPECT_TRUE(form.InTable);
    plat::ui::key(plat::VK_F2);
    plat::ui::pump();
    EXPECT_TRUE(form.InTable);
    dynamic_cast<plat::Control*>(form.FindTag(101))->setFocus();
    plat::ui::pump();
    EXPECT_FALSE(form.InTable);
    EXPECT_TRUE(form.InArrayEditor);
    // Tag 2 is the "&Abbruch" button; clicking it ends the modal run, and ExecuteForm returns.
    plat::ui::clickTag(f, 2);
  });
  ExecuteForm(std::make_unique<TDeklTest>(nullptr));
}

}  // namespace
}  // namespace forms
