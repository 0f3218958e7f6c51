/*
 * Tests the array editor, which shows many items in a few rows and edits the active one in a
 * single cell field. The editor holds no items: it asks OnGetItem for the storage of an index,
 * loads the cell from it and writes back there when the item is left. The tests follow that path
 * through key moves, focus changes, closing the form and refused values. TArrayTest also records
 * what its form hooks report about entering and leaving the editor.
 */
#include "forms/widarray.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "platform/testsupport/harness.h"

namespace forms {
namespace {

namespace ui = plat::ui;
using Line = std::array<uint8_t, 11>;  // a short string of at most 10 characters

// The first byte holds the length and the characters follow it.
std::string Str(const Line& l) {
  return std::string(l.begin() + 1, l.begin() + 1 + l[0]);
}

// A form with a field and an array editor of 12 lines, 8 rows visible.
class TArrayTest : public TEntryForm {
 public:
  static const FormDecl& Declaration() {
    static const FormDecl d{
        "TArrayTest",
        "Zeilen",
        0,
        0,
        plat::FormBorder::Dialog,
        {decl::Field(100, "Name", pftString, {.maxLength = 10}), decl::Button(2, "&Abbruch")}};
    return d;
  }
  // The editor writes straight into these elements, so the vector must keep its size while an item
  // is loaded.
  std::vector<Line> lines = std::vector<Line>(12);
  entryform::TWidPictureArrayEditor* editor;
  int validated = 0;
  std::vector<std::string> focus;
  explicit TArrayTest(plat::Component* owner) : TEntryForm(owner, Declaration()) {
    editor = new entryform::TWidPictureArrayEditor(this);
    editor->setParent(this);
    editor->setTag(101);
    editor->setBounds(10, 60, 200, 8 * 17);
    editor->SetMaxLength(10);
    // Hands out the storage itself, not just a value: edits turn up in lines.
    editor->OnGetItem = [this](plat::Component&, int32_t i, TCellData& d) { d = TCellData(lines[i]); };
    editor->SetNumItems(12);
    for (int i = 0; i < 12; ++i) {
      const std::string s = "z" + std::to_string(i);
      lines[i][0] = static_cast<uint8_t>(s.size());
      std::memcpy(lines[i].data() + 1, s.data(), s.size());
    }
    // The lines were filled after SetNumItems, so item 0 is loaded again to show "z0".
    editor->LoadItem(0);
    setClientSize(300, 260);
  }
  void ArrayEditorValidated() override { ++validated; }
  // The flag is recorded after the base class has handled the entry, so "in" means that the form
  // already knows it is in the editor.
  void FieldEntered(plat::Control& c) override {
    TEntryForm::FieldEntered(c);
    focus.push_back(InArrayEditor ? "in" : "field");
  }
  void FieldExited(plat::Control& c) override { focus.push_back(InArrayEditor ? "still" : "out"); }
};

TEST(ArrayEditor, ScrollRangeOfLargeArrays) {
  plat::Form form(nullptr);
  new TWidController(&form);
  auto* e = new TWidPictureArrayEditor(&form);
  e->setParent(&form);
  e->setBounds(0, 0, 100, 8 * 17);
  EXPECT_EQ(e->VisibleRows(), 8);
  std::vector<int32_t> asked;
  std::vector<std::array<uint8_t, 11>> three(3);
  e->OnGetItem = [&](plat::Component&, int32_t i, TCellData& d) {
    asked.push_back(i);
    d = TCellData(three.at(i));
  };
  e->SetNumItems(3);
  // Fewer items than rows are raised to the number of visible rows, here from 3 to 8.
  EXPECT_EQ(e->NumItems(), 8);
  form.setClientSize(200, 200);
  form.show();
  e->grab();
  e->SelectItem(6);  // a row past the form's items: empty, nothing stored
  EXPECT_EQ(e->ActiveItem(), 6);
  // Row 6 has no storage behind it. Text put there is dropped on leaving, and the form must not be
  // asked for an index of 3 or more.
  e->CellField().SetTextByPaste("x");
  e->SelectItem(0);
  for (int32_t i : asked) EXPECT_LT(i, 3);
  // The storage holds three items, so the callback goes before the count is raised to 40000.
  e->OnGetItem = nullptr;
  e->SetNumItems(40000);
  // 40000 items are too many for a 16 bit scroll position, so one position stands for two items:
  // 40000 / 2 - 1 = 19999.
  EXPECT_EQ(e->ScrollDivisor(), 2);
  EXPECT_EQ(e->ScrollMax(), 19999);
  e->onVScroll(plat::ScrollCode::ThumbPosition, 19999);
  // The last position selects the last item, not 2 * 19999 = 39998, so no item is out of reach.
  EXPECT_EQ(e->ActiveItem(), 39999);
  e->onVScroll(plat::ScrollCode::ThumbPosition, 0);
  e->onVScroll(plat::ScrollCode::PageDown, 0);
  // A page is one less than the eight rows: from item 0 to item 7.
  EXPECT_EQ(e->ActiveItem(), 7);
}

TEST(ArrayEditor, EditingMovingAndTheFormsFlags) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  TArrayTest* seen = nullptr;
  std::vector<Line> after;
  script.onForm("TArrayTest", [&](plat::Form& f) {
    auto& t = dynamic_cast<TArrayTest&>(f);
    seen = &t;
    t.editor->setFocus();
    // The focus is passed on from the editor to its cell field, so messages are pumped before keys
    // are sent.
    ui::pump();
    EXPECT_TRUE(t.InArrayEditor);
    EXPECT_TRUE(t.editor->CellField().focused());
    ui::key(plat::VK_END);
    ui::type("a");
    ui::key(plat::VK_RETURN);  // next item, the first saved
    EXPECT_EQ(t.editor->ActiveItem(), 1);
    EXPECT_EQ(Str(t.lines[0]), "z0a");
    EXPECT_GE(t.validated, 1);
    ui::key(plat::VK_NEXT);
    // A page of seven rows on from item 1. The two pages below would go past the end and stop at
    // 11.
    EXPECT_EQ(t.editor->ActiveItem(), 8);
    ui::key(plat::VK_DOWN, plat::kCtrl);
    ui::key(plat::VK_NEXT);
    ui::key(plat::VK_NEXT);
    EXPECT_EQ(t.editor->ActiveItem(), 11);
    ui::key(plat::VK_END);
    ui::type("b");
    ui::key(plat::VK_RETURN);  // the last item: nothing moves, nothing saved
    EXPECT_EQ(t.editor->ActiveItem(), 11);
    // Return saves by moving on. On the last item there is no move, so the "b" stays in the cell
    // until the focus leaves the editor.
    EXPECT_EQ(Str(t.lines[11]), "z11");
    // Leaving saves silently.
    t.FocusTag(100);
    EXPECT_EQ(Str(t.lines[11]), "z11b");
    EXPECT_FALSE(t.InArrayEditor);
    // An accelerator closes the form with a modified item: it is kept.
    t.editor->setFocus();
    ui::pump();
    ui::key(plat::VK_END);
    ui::type("c");
    // The button is activated without the focus leaving the editor first, so closing the form must
    // save the item itself.
    ui::activate(dynamic_cast<plat::Button&>(ui::requireTag(f, 2)));
    after = t.lines;
  });
  // The test keeps the form instead of giving it to ExecuteForm, so raw and seen can still be read
  // after the run.
  auto form = std::make_unique<TArrayTest>(nullptr);
  TArrayTest* raw = form.get();
  form->Execute();
  // The "b" was saved on leaving for field 100, the "c" on closing.
  EXPECT_EQ(Str(raw->lines[11]), "z11bc");
  ASSERT_NE(seen, nullptr);
  EXPECT_NE(std::find(seen->focus.begin(), seen->focus.end(), "in"), seen->focus.end());
  EXPECT_NE(std::find(seen->focus.begin(), seen->focus.end(), "out"), seen->focus.end());
}

TEST(ArrayEditor, ARefusedMoveKeepsTheRowWithTheError) {
  plat::ModalScript script(plat::ModalScript::OtherMessages::Answer);
  script.onForm("TArrayTest", [&](plat::Form& f) {
    auto& t = dynamic_cast<TArrayTest&>(f);
    t.editor->SetDataType(pftLongInt);
    t.editor->SetRangeLo("0");
    t.editor->SetRangeHi("10");
    std::vector<int32_t> numbers(12, 5);
    t.editor->OnGetItem = [&](plat::Component&, int32_t i, TCellData& d) {
      // An item is the four bytes of one int32_t.
      d = TCellData(reinterpret_cast<uint8_t*>(&numbers[i]), 4);
    };
    t.editor->LoadItem(0);
    t.editor->setFocus();
    ui::pump();
    t.editor->CellField().SetTextByPaste("99");
    ui::key(plat::VK_DOWN);
    ui::pump();
    // 99 is outside 0 to 10: the row does not change, the number stays 5, and the cell still shows
    // the refused text for correction.
    EXPECT_EQ(t.editor->ActiveItem(), 0);
    EXPECT_EQ(numbers[0], 5);
    EXPECT_EQ(t.editor->CellField().Text().find("99") != std::string::npos, true);
    t.editor->CellField().SetTextByPaste("7");
    ui::key(plat::VK_DOWN);
    EXPECT_EQ(numbers[0], 7);
    EXPECT_EQ(t.editor->ActiveItem(), 1);
    // Storage smaller than a value is refused, never written.
    uint8_t two[2] = {1, 2};
    t.editor->OnGetItem = [&](plat::Component&, int32_t, TCellData& d) { d = TCellData(two, 2); };
    EXPECT_THROW(t.editor->LoadItem(1), EWidTable);
    // numbers and two end with this handler while the form still has to close. Dropping the
    // callback and loading again leaves the editor without a hold on them.
    t.editor->OnGetItem = nullptr;
    t.editor->LoadItem(1);
    ui::clickTag(f, 2);
  });
  EXPECT_FALSE(ExecuteForm(std::make_unique<TArrayTest>(nullptr)));
  // The refused value was reported in at least one message box.
  EXPECT_FALSE(script.messages().empty());
}

}  // namespace
}  // namespace forms
