// A table's cell edit that ends while the focus moves out of the table: the
// form ends it as its field-left step, inside Qt's delivery of the focus
// change to the cell's editor, and the editor's window must outlive that
// delivery.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "forms/tableopt.h"
#include "forms/widgetdecl.h"
#include "platform/testsupport/harness.h"

namespace forms {
namespace {

TableDecl TextTable() {
  TableDecl t;
  t.rowLimit = 10;
  t.lockedRows = 1;
  t.lockedCols = 0;
  t.defaultRowHeight = 18;
  t.colData = {{200, false, "WidTCString1"}};
  t.cellData = {"WidTCString1"};
  t.cells = {{.kind = CellDecl::Kind::String, .name = "WidTCString1", .field = {.maxLength = 40}}};
  return t;
}

class TZellenTest : public TEntryForm {
 public:
  explicit TZellenTest(plat::Component* owner)
      : TEntryForm(owner, FormDecl{"TZellenTest",
                                   "Zellen",
                                   0,
                                   0,
                                   plat::FormBorder::Dialog,
                                   {decl::Table(107, "Tabelle", TextTable()),
                                    decl::Field(108, "Text", pftString, {.maxLength = 40}),
                                    decl::Button(2, "&Abbruch")}}) {
    table = dynamic_cast<TWIDTable*>(findComponent("Tabelle"));
    table->OnGetCellData = [this](plat::Component&, int32_t, int32_t, int, TCellData& data) {
      data = TCellData(cell_.data(), cell_.size());
    };
    table->OnDoneEdit = [this](plat::Component&, int32_t, int32_t) {
      taken = std::string(reinterpret_cast<const char*>(cell_.data() + 1), cell_[0]);
    };
  }
  // Leaving the table ends its edit at once.
  void FieldExited(plat::Control& control) override {
    if (&control == table && table->IsEditing()) table->StopCellEditing(true);
  }
  TWIDTable* table = nullptr;
  std::string taken;

 private:
  std::array<uint8_t, 41> cell_{};
};

TEST(CellFocus, AnEditEndedWhileTheFocusLeavesTheTableKeepsItsEditorUntilTheMoveIsDone) {
  plat::ModalScript script;
  std::string taken;
  script.onForm("TZellenTest", [&](plat::Form& f) {
    auto& form = dynamic_cast<TZellenTest&>(f);
    const plat::Rect cell = form.table->CellRect(1, 0);
    plat::ui::click(*form.table, {cell.left + 4, (cell.top + cell.bottom) / 2});
    plat::ui::type("Rohr");
    ASSERT_TRUE(form.table->IsEditing());
    plat::ui::key(plat::VK_TAB);
    EXPECT_FALSE(form.table->IsEditing());
    EXPECT_EQ(f.activeControl()->tag(), 108);
    taken = form.taken;
    plat::ui::clickTag(f, 2);
  });
  ExecuteForm(std::make_unique<TZellenTest>(nullptr));
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(taken, "Rohr");
}

}  // namespace
}  // namespace forms
