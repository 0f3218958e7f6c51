/*
 * Drives the table control through simulated keys, typing and mouse actions and checks what it
 * shows, stores and reports. Fixture builds a form with a 4-column table and answers its data
 * requests with pointers into two arrays, so an edit that is saved lands directly in the test's
 * own storage. Its handlers write the notifications to a log while logging is on, and the order
 * tests search that log. Goto pumps the message queue after it has set the active cell, so that
 * queued work is done before a test looks. The last test uses a derived program table that records
 * its text requests.
 */
#include "forms/widtable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>

#include "forms/tableopt.h"
#include "forms/widtcpic.h"
#include "platform/drag.h"
#include "platform/form.h"
#include "platform/testsupport/harness.h"
#include "platform/testsupport/road.h"

namespace forms {
namespace {

namespace ui = plat::ui;
using Text = std::array<uint8_t, 21>;  // a short string of at most 20 characters

std::string Str(const Text& t) {
  return std::string(t.begin() + 1, t.begin() + 1 + t[0]);
}
// The unused bytes stay zero, so two texts can be compared as whole arrays. At most 20 characters
// fit, and the length is not checked here.
Text MakeText(const std::string& s) {
  Text t{};
  t[0] = static_cast<uint8_t>(s.size());
  std::memcpy(t.data() + 1, s.data(), s.size());
  return t;
}

// A small table over a fake data source: column 1 text, column 2 a
// number (longint); row 0 and column 0 locked.
struct Fixture {
  plat::Form form{nullptr};
  // The components get the form as their owner and are not deleted by the fixture.
  TWidController* controller = new TWidController(&form);
  TWidTable* table = new TWidTable(&form);
  TWidTCString* text = new TWidTCString(&form);
  TWidTCPictureField* number = new TWidTCPictureField(&form);
  std::vector<Text> texts = std::vector<Text>(40);
  std::vector<int32_t> numbers = std::vector<int32_t>(40);
  std::vector<std::string> log;
  bool logging = false;
  int dataCalls = 0;
  std::vector<std::pair<int32_t, int32_t>> dataCells;

  explicit Fixture(int rows = 20) {
    form.setClientSize(400, 300);
    // The tests' Ctrl+Up and Ctrl+Down jumps come from this command table, so it has to be active.
    controller->EntryCommands.FindCommandTable("Grid")->Active = true;
    table->setBounds(0, 0, 400, 300);
    table->SetScrollBars(TWidScrollBars::None);
    table->SetColCount(4);
    for (int c = 0; c < 4; ++c) table->Columns().Items(c)->SetWidth(100);
    table->Rows().SetDefaultHeight(20);
    table->SetRowLimit(rows);
    table->Columns().Items(1)->SetDefaultCell(text);
    table->Columns().Items(2)->SetDefaultCell(number);
    number->SetDataType(pftLongInt);
    number->SetPictureMask("#####");
    for (int r = 0; r < 40; ++r) {
      // Row 7 holds "t7" and 70, so a value shows which row it came from.
      texts[r] = MakeText("t" + std::to_string(r));
      numbers[r] = r * 10;
    }
    // The answer points into the arrays and is not a copy, so the table writes a saved value back
    // through it. Purpose 1 is asked when an editor is filled, 2 when it is saved. Column 3 shows
    // the texts 20 rows further on, row 2 giving "t22", and rows from 40 up get no data.
    table->OnGetCellData = [this](plat::Component&, int32_t r, int32_t c, int purpose, TCellData& d) {
      ++dataCalls;
      dataCells.emplace_back(r, c);
      Note("data " + std::to_string(r) + "," + std::to_string(c) + "/" + std::to_string(purpose));
      if (r >= 40) return;
      if (c == 1) d = TCellData(texts[r]);
      if (c == 2) d = TCellData(reinterpret_cast<uint8_t*>(&numbers[r]), sizeof(int32_t));
      if (c == 3) d = TCellData(texts[(r + 20) % 40]);
    };
    // The handlers only take notes: they leave the reference parameters alone, so each move and
    // edit goes ahead as the table decided.
    table->OnActiveCellMoving = [this](plat::Component&, uint16_t, int32_t&, int32_t&) { Note("moving"); };
    table->OnMyActiveCellMoving = [this](plat::Component&, uint16_t, int32_t&, int32_t&) {
      Note("mymoving");
    };
    table->OnEndEdit = [this](plat::Component&, TWidTableCellAncestor*, int32_t, int32_t, bool&) {
      Note("endedit");
    };
    table->OnBeginEdit = [this](plat::Component&, int32_t, int32_t, bool&) { Note("beginedit"); };
    table->OnDoneEdit = [this](plat::Component&, int32_t, int32_t) { Note("doneedit"); };
    table->OnSizeCellEditor = [this](plat::Component&, int32_t, int32_t, plat::Rect&, int&) { Note("size"); };
    table->OnEnteringRow = [this](plat::Component&, int32_t r) { Note("enterrow " + std::to_string(r)); };
    table->OnEnteringColumn = [this](plat::Component&, int32_t c) { Note("entercol " + std::to_string(c)); };
    table->OnLeavingRow = [this](plat::Component&, int32_t r) { Note("leaverow " + std::to_string(r)); };
    table->OnLeavingColumn = [this](plat::Component&, int32_t c) { Note("leavecol " + std::to_string(c)); };
    table->OnActiveCellChanged = [this](plat::Component&, int32_t r, int32_t c) {
      Note("changed " + std::to_string(r) + "," + std::to_string(c));
    };
    form.show();
    table->setFocus();
    ui::pump();
  }
  // Logging stays off during set-up, so that a log holds only what the step under test caused.
  void Note(const std::string& s) {
    if (logging) log.push_back(s);
  }
  void Goto(int32_t r, int32_t c) {
    // Row and column are set one after the other, so the table passes through a cell between them,
    // such as (3, 1) on the way from (1, 1) to (3, 2).
    table->SetActiveRow(r);
    table->SetActiveCol(c);
    ui::pump();
  }
  // The middle keeps clear of the borders, where pressing the button starts a resize.
  plat::Point Center(int32_t r, int32_t c) {
    const plat::Rect rc = table->CellRect(r, c);
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  // Index of the first entry starting with `s` at or after `from`.
  size_t Find(const std::string& s, size_t from = 0) {
    // Only the start of an entry has to match, so "moving" does not find "mymoving". A start of
    // npos finds nothing, which lets searches be chained.
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].rfind(s, 0) == 0) return i;
    return std::string::npos;
  }
};

TEST(TableGrid, ArrowKeysMoveAndF2EditsWithTheGridTable) {
  Fixture f;
  EXPECT_EQ(f.table->ActiveRow(), 1);
  ui::key(plat::VK_DOWN);
  ui::key(plat::VK_RIGHT);
  EXPECT_EQ(f.table->ActiveRow(), 2);
  EXPECT_EQ(f.table->ActiveCol(), 2);
  ui::key(plat::VK_DOWN, plat::kCtrl);  // ccBotRightCell of "Grid"
  // With 20 rows and 4 columns the last cell is (19, 3); the first is (1, 1) since row 0 and
  // column 0 are locked.
  EXPECT_EQ(f.table->ActiveRow(), 19);
  EXPECT_EQ(f.table->ActiveCol(), 3);
  ui::key(plat::VK_UP, plat::kCtrl);
  EXPECT_EQ(f.table->ActiveRow(), 1);
  EXPECT_EQ(f.table->ActiveCol(), 1);
  ui::key(plat::VK_F2);
  EXPECT_TRUE(f.table->IsEditing());
  ASSERT_NE(f.text->Editor(), nullptr);
  EXPECT_EQ(f.text->Editor()->text(), "t1");
  EXPECT_TRUE(f.text->Editor()->focused());
}

TEST(TableGrid, NotificationOrderOfAKeyMoveWithTheEditorOpen) {
  Fixture f;
  f.Goto(1, 1);
  ui::key(plat::VK_F2);
  ASSERT_TRUE(f.table->IsEditing());
  f.logging = true;
  ui::key(plat::VK_DOWN);
  f.logging = false;
  EXPECT_FALSE(f.table->IsEditing());
  EXPECT_EQ(f.table->ActiveRow(), 2);
  // The "/2" request is the save. The edit has to be finished and stored between the two moving
  // notifications, before row 1 is left.
  const size_t moving = f.Find("moving"), end = f.Find("endedit"), save = f.Find("data 1,1/2"),
               done = f.Find("doneedit"), my = f.Find("mymoving"), leave = f.Find("leaverow 1"),
               paint = f.Find("data", save + 1), changed = f.Find("changed 2,1");
  ASSERT_NE(changed, std::string::npos);
  // npos is the largest size_t, so this rising chain up to an entry that was found also proves
  // that none of the others is missing.
  EXPECT_LT(moving, end);
  EXPECT_LT(end, save);
  EXPECT_LT(save, done);
  EXPECT_LT(done, my);
  EXPECT_LT(my, leave);
  EXPECT_LT(leave, paint);
  EXPECT_LT(paint, changed);
  EXPECT_EQ(f.Find("leavecol"), std::string::npos);
}

TEST(TableGrid, AlwaysEditingOpensTheEditorAfterEveryMove) {
  Fixture f;
  f.table->SetOptions(otoAlwaysEditing);
  ui::pump();
  EXPECT_TRUE(f.table->IsEditing());
  // Always editing switches these two options on as well.
  EXPECT_TRUE(f.table->Options() & otoNoSelection);
  EXPECT_TRUE(f.table->Options() & otoNoRowResizing);
  f.logging = true;
  ui::key(plat::VK_DOWN);
  f.logging = false;
  EXPECT_TRUE(f.table->IsEditing());
  // Each search starts at the previous hit, so finding the last one proves the order: the active
  // cell changes, then the editor is announced, sized and filled.
  const size_t changed = f.Find("changed 2,1"), begin = f.Find("beginedit", changed),
               size = f.Find("size", begin), data = f.Find("data 2,1/1", size);
  EXPECT_NE(data, std::string::npos);
  // Esc and F2 leave the editor open.
  ui::key(plat::VK_ESCAPE);
  ui::key(plat::VK_F2);
  EXPECT_TRUE(f.table->IsEditing());
}

// Typed on the highlighted cell, a letter opens the editor and replaces the
// cell's text as in an entry field; F2 opens it to go on with the text.
TEST(TableGrid, ATypedLetterOpensTheEditorAndReplacesTheText) {
  Fixture f;
  f.Goto(3, 1);
  ui::type("x");
  ASSERT_TRUE(f.table->IsEditing());
  EXPECT_EQ(f.text->Editor()->text(), "x");
  ui::key(plat::VK_ESCAPE);  // drops the edit
  EXPECT_FALSE(f.table->IsEditing());
  EXPECT_EQ(Str(f.texts[3]), "t3");
  ui::type("yz");
  ui::key(plat::VK_F2);  // keeps it
  EXPECT_FALSE(f.table->IsEditing());
  EXPECT_EQ(Str(f.texts[3]), "yz");
  EXPECT_TRUE(f.table->focused());
  // Typing over "0.00" leaves just "2". After F2 the text stays and "5" is added at its end.
  f.texts[4] = MakeText("0.00");
  f.Goto(4, 1);
  ui::type("2");
  ui::key(plat::VK_F2);
  EXPECT_EQ(Str(f.texts[4]), "2");
  ui::key(plat::VK_F2);
  ui::type("5");
  ui::key(plat::VK_F2);
  EXPECT_EQ(Str(f.texts[4]), "25");
}

TEST(TableGrid, ASecondClickOnTheActiveCellEdits) {
  Fixture f;
  // The active cell is (1, 1) at first, so this click only moves.
  ui::click(*f.table, f.Center(2, 1));
  EXPECT_EQ(f.table->ActiveRow(), 2);
  EXPECT_FALSE(f.table->IsEditing());
  ui::click(*f.table, f.Center(2, 1));
  EXPECT_TRUE(f.table->IsEditing());
  ui::click(*f.table, f.Center(4, 1));  // another cell: the edit ends, the cell only moves
  EXPECT_EQ(f.table->ActiveRow(), 4);
  EXPECT_FALSE(f.table->IsEditing());
}

TEST(TableGrid, AnInvalidNumberKeepsTheEditorAndBlocksMoves) {
  Fixture f;
  f.number->SetRangeLo("0");
  f.number->SetRangeHi("100");
  f.Goto(2, 2);
  ui::key(plat::VK_F2);
  ASSERT_TRUE(f.table->IsEditing());
  // The refused value brings up a message box; the script answers it so that the test does not
  // wait in it.
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  f.number->EditField()->SetTextByPaste("999");
  ui::key(plat::VK_DOWN);
  EXPECT_TRUE(f.table->IsEditing());
  EXPECT_EQ(f.table->ActiveRow(), 2);
  EXPECT_FALSE(boxes.messages().empty());
  // A refused stop blocks clicks, scrolling and Esc's neighbours alike.
  f.table->ScrollBy(3, false);
  EXPECT_EQ(f.table->TopRow(), 1);
  f.table->SetActiveRow(6);
  EXPECT_EQ(f.table->ActiveRow(), 2);
  ui::key(plat::VK_ESCAPE);  // Esc drops the value
  EXPECT_FALSE(f.table->IsEditing());
  EXPECT_EQ(f.numbers[2], 20);
}

TEST(TableGrid, ARefusingEndEditKeepsTheEditorOpenEvenForEsc) {
  Fixture f;
  bool refuse = true;
  // Taking the flag by reference lets the test lift the refusal later without a new handler.
  f.table->OnEndEdit = [&](plat::Component&, TWidTableCellAncestor*, int32_t, int32_t, bool& allow) {
    allow = !refuse;
  };
  f.Goto(2, 1);
  ui::key(plat::VK_F2);
  ui::key(plat::VK_ESCAPE);
  ui::key(plat::VK_DOWN);
  ui::click(*f.table, f.Center(5, 1));
  EXPECT_TRUE(f.table->IsEditing());
  EXPECT_EQ(f.table->ActiveRow(), 2);
  refuse = false;
  ui::key(plat::VK_ESCAPE);
  EXPECT_FALSE(f.table->IsEditing());
}

TEST(TableGrid, AHandlersExceptionLeavesTheTableWorking) {
  Fixture f;
  std::vector<std::string> caught;
  // What a handler throws ends up in this hook. The old hook is put back right after the key.
  auto old = plat::setExceptionHook([&](const std::string& w) { caught.push_back(w); });
  f.table->OnLeavingRow = [](plat::Component&, int32_t row) {
    if (row == 2) throw std::runtime_error("Datenfehler");
  };
  f.Goto(2, 1);
  ui::key(plat::VK_DOWN);
  plat::setExceptionHook(old);
  EXPECT_EQ(caught, std::vector<std::string>{"Datenfehler"});
  f.table->OnLeavingRow = nullptr;
  int painted = 0;
  f.table->OnEnteringRow = [&](plat::Component&, int32_t) { ++painted; };
  ui::key(plat::VK_DOWN);  // no redraw lock was left behind: the move paints
  EXPECT_GT(painted, 0);
  // Two Down keys from row 2 end on row 3, so the move that threw had left row 2 active.
  EXPECT_EQ(f.table->ActiveRow(), 3);
}

TEST(TableGrid, CellDataIsWrittenOnlyWithinTheCallersStorage) {
  Fixture f;
  uint8_t small[2] = {9, 9};
  f.table->OnGetCellData = [&](plat::Component&, int32_t r, int32_t c, int, TCellData& d) {
    if (c == 2 && r == 2) d = TCellData(small, 2);              // smaller than a longint
    if (c == 1 && r == 3) d = TCellData(f.texts[3].data(), 4);  // room for three characters
  };
  f.Goto(3, 1);
  ui::key(plat::VK_F2);
  ASSERT_TRUE(f.table->IsEditing());
  EXPECT_EQ(f.text->Editor()->text(), "t3");
  ui::type("abcdef");  // the editor holds no more than the storage takes
  ui::key(plat::VK_F2);
  // Four bytes are a length byte and three characters, so "t3" takes just the "a" of the typed
  // text.
  EXPECT_EQ(Str(f.texts[3]), "t3a");
  EXPECT_EQ(f.texts[4][0], 2);  // the next record untouched
  f.Goto(2, 2);
  plat::ModalScript boxes(plat::ModalScript::OtherMessages::Answer);
  std::string what;
  // Two bytes cannot hold the 4-byte number, so opening the editor throws and the storage keeps
  // its 9.
  auto old = plat::setExceptionHook([&](const std::string& w) { what = w; });
  ui::key(plat::VK_F2);
  plat::setExceptionHook(old);
  EXPECT_EQ(what, "cell data smaller than the cell's value");
  EXPECT_FALSE(f.table->IsEditing());
  EXPECT_EQ(small[0], 9);
  // A row without storage edits empty and saves nothing.
  f.Goto(5, 1);
  ui::key(plat::VK_F2);
  ASSERT_TRUE(f.table->IsEditing());
  EXPECT_EQ(f.text->Editor()->text(), "");
  ui::type("zz");
  ui::key(plat::VK_F2);
  EXPECT_EQ(Str(f.texts[5]), "t5");
}

// Every change that moves or hides the active cell ends an open edit into
// the cell it was opened on first (or drops it where that cell is gone
// under it): no editor ever writes into another cell.
TEST(TableGrid, AChangeUnderAnOpenEditorNeverWritesIntoAnotherCell) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> change;
    bool saved;  // the edit reaches its own cell, else it is dropped
  };
  // Locking two columns or ten rows covers cell (9, 1), a limit of 6 cuts its row off and hiding
  // takes it from view; in these cases the text is saved first. An exchange or a deletion puts
  // other data under the same numbers, so there the edit is dropped.
  const Case cases[] = {
      {"locked columns", [](Fixture& f) { f.table->SetLockedCols(2); }, true},
      {"locked rows", [](Fixture& f) { f.table->SetLockedRows(10); }, true},
      {"row limit", [](Fixture& f) { f.table->SetRowLimit(6); }, true},
      {"hidden row", [](Fixture& f) { f.table->Rows().SetHidden(9, true); }, true},
      {"hidden column", [](Fixture& f) { f.table->Columns().Items(1)->SetHidden(true); }, true},
      {"new rows", [](Fixture& f) { f.table->SetRows(std::make_unique<TWidTableRows>()); }, true},
      {"exchanged rows", [](Fixture& f) { f.table->Rows().Exchange(9, 3); }, false},
      {"exchanged columns", [](Fixture& f) { f.table->Columns().Exchange(1, 2); }, false},
      {"deleted column", [](Fixture& f) { f.table->Columns().Delete(1); }, false},
  };
  for (const auto& c : cases) {
    // Each case alters the table's layout, so it gets a fresh fixture.
    Fixture f;
    const std::vector<Text> texts = f.texts;
    const std::vector<int32_t> numbers = f.numbers;
    f.Goto(9, 1);
    ui::key(plat::VK_F2);
    ASSERT_TRUE(f.table->IsEditing()) << c.what;
    ui::type("x");
    c.change(f);
    ui::pump();
    EXPECT_FALSE(f.table->IsEditing()) << c.what;
    EXPECT_EQ(f.table->EditingCell(), nullptr) << c.what;
    // The whole arrays are compared, so a write into a wrong row or into the number column shows
    // up too. F2 keeps the old text, hence "t9x".
    std::vector<Text> expected = texts;
    if (c.saved) expected[9] = MakeText("t9x");
    EXPECT_EQ(f.texts, expected) << c.what << ": " << Str(f.texts[9]);
    EXPECT_EQ(f.numbers, numbers) << c.what;
    // The table goes on editing in the cell that is active now.
    ui::key(plat::VK_F2);
    EXPECT_TRUE(f.table->IsEditing()) << c.what;
    ui::key(plat::VK_ESCAPE);
  }
}

TEST(TableGrid, AStringCellWithoutMaxLengthKeepsItsText) {
  Fixture f;
  f.Goto(1, 1);
  ui::key(plat::VK_F2);
  // F2 keeps "t1", and without a maximum length set the typed text follows in full.
  ui::type("hello");
  ui::key(plat::VK_F2);
  EXPECT_EQ(Str(f.texts[1]), "t1hello");
}

TEST(TableGrid, PagingAsksOnlyForCellsOnScreen) {
  Fixture f(10000);
  // Requests from the first showing are dropped, which leaves those made by the page key.
  f.dataCells.clear();
  ui::key(plat::VK_NEXT);
  EXPECT_GT(f.table->TopRow(), 1);
  ASSERT_FALSE(f.dataCells.empty());
  const auto& rows = f.table->RowMap();
  // The row map lists the rows on screen; a negative index means a row outside it was asked for.
  for (auto [r, c] : f.dataCells) EXPECT_GE(rows.IndexOf(r), 0) << r;
  const int32_t row = f.table->ActiveRow();
  ui::key(plat::VK_NEXT);
  ui::key(plat::VK_PRIOR);
  EXPECT_EQ(f.table->ActiveRow(), row);
}

// A move repaints the table's scroll bars only where their thumbs were and
// are, and cells cut off by a bar mark nothing of it: after each move the
// window shows the bars as a fresh paint of the table does.
TEST(TableGrid, TheWindowShowsTheScrollBarsAsAFreshPaintAfterEveryMove) {
  Fixture f(1000);
  f.table->SetScrollBars(TWidScrollBars::Both);
  ui::pump();
  const plat::Rect client = f.table->clientRect();
  // The client area has to be smaller than the table both ways, or there would be no bars to
  // compare.
  ASSERT_LT(client.right, f.table->width());
  ASSERT_LT(client.bottom, f.table->height());
  const plat::Rect bars[] = {{client.right, 0, f.table->width(), client.bottom},
                             {0, client.bottom, client.right, f.table->height()}};
  const auto looksFresh = [&](const char* step) {
    // One image is what the window holds after its partial repaint, the other is painted anew; an
    // empty difference means that the bar agrees.
    const plat::Image shown = plat::road::OnScreen(*f.table), fresh = f.table->grab();
    for (const plat::Rect& bar : bars) EXPECT_EQ(plat::road::FirstDifference(shown, fresh, bar), "") << step;
  };
  looksFresh("shown");
  const struct {
    const char* step;
    uint16_t vk;
    plat::ShiftState shift;
  } moves[] = {{"page down", plat::VK_NEXT, 0},
               {"page down again", plat::VK_NEXT, 0},
               {"down", plat::VK_DOWN, 0},
               {"right to the edge", plat::VK_END, 0},
               {"last cell", plat::VK_DOWN, plat::kCtrl},
               {"page up", plat::VK_PRIOR, 0},
               {"first cell", plat::VK_UP, plat::kCtrl}};
  for (const auto& m : moves) {
    ui::key(m.vk, m.shift);
    looksFresh(m.step);
  }
  EXPECT_EQ(f.table->ActiveRow(), 1);
}

TEST(TableGrid, SizingAColumnKeepsAtLeastSixPixels) {
  Fixture f;
  const plat::Rect heading = f.table->CellRect(0, 1);
  // The last pixel of the heading counts as the column's border. Dropping it 2 pixels from the
  // left edge asks for less than the minimum of 6.
  const plat::Point border{heading.right - 1, 5};
  ui::mouseDown(*f.table, border);
  ui::mouseMove(*f.table, {heading.left + 2, 5});
  ui::mouseUp(*f.table, {heading.left + 2, 5});
  EXPECT_EQ(f.table->Columns().Items(1)->Width(), 6);
  const plat::Rect rowHead = f.table->CellRect(2, 0);
  ui::mouseDown(*f.table, {5, rowHead.bottom - 1});
  ui::mouseMove(*f.table, {5, rowHead.bottom + 15});
  ui::mouseUp(*f.table, {5, rowHead.bottom + 15});
  // The height follows the pointer: 15 pixels below the old bottom of a row 20 high gives 35.
  EXPECT_EQ(f.table->Rows().GetHeight(2), 35);
}

TEST(TableGrid, DraggingAHeadingMovesItsColumn) {
  Fixture f;
  f.table->SetOptions(otoAllowColMoves);
  auto* heads = new TWidTCColHead(&f.form);
  heads->SetShowLetters(false);
  heads->SetHeadings({"", "Text", "Zahl", "Rest"});
  f.table->SetLockedRowsCell(heads);
  const plat::Point from = f.Center(0, 1), to = f.Center(0, 3);
  ui::mouseDown(*f.table, from);
  ui::mouseMove(*f.table, to);
  ui::mouseUp(*f.table, to);
  // Column 1 goes to place 3 and columns 2 and 3 close up to the left; cells and headings shift in
  // the same way.
  EXPECT_EQ(f.table->Columns().DefaultCell(3), f.text);
  EXPECT_EQ(f.table->Columns().DefaultCell(1), f.number);
  EXPECT_EQ(heads->Headings(), (std::vector<std::string>{"", "Zahl", "Rest", "Text"}));
  EXPECT_EQ(f.table->ActiveCol(), 3);  // the active column moved along
}

TEST(TableGrid, ShiftAndCtrlClicksSelect) {
  Fixture f;
  ui::click(*f.table, f.Center(1, 1));
  // Shift selects the rectangle from (1, 1) to (3, 2). The Ctrl click keeps it, and the plain
  // click further down clears it.
  ui::click(*f.table, f.Center(3, 2), plat::MouseButton::Left, plat::kShift);
  EXPECT_TRUE(f.table->Selection().IsSelected(2, 2));
  EXPECT_TRUE(f.table->Selection().IsSelected(1, 1));
  ui::click(*f.table, f.Center(5, 3), plat::MouseButton::Left, plat::kCtrl);
  EXPECT_TRUE(f.table->Selection().IsSelected(2, 2));
  ui::click(*f.table, f.Center(6, 1));
  EXPECT_FALSE(f.table->Selection().IsSelected(2, 2));
  // Shift+Down extends, also from the keyboard.
  ui::key(plat::VK_DOWN, plat::kShift);
  EXPECT_TRUE(f.table->Selection().IsSelected(7, 1));
  EXPECT_TRUE(f.table->Selection().IsSelected(6, 1));
}

TEST(TableGrid, AMouseDragSelectsAndACtrlDragFromASelectedCellDeselects) {
  Fixture f;
  f.table->SetOptions(otoMouseDragSelect);
  ui::mouseDown(*f.table, f.Center(2, 1));
  ui::mouseMove(*f.table, f.Center(4, 2));
  ui::mouseUp(*f.table, f.Center(4, 2));
  EXPECT_TRUE(f.table->Selection().IsSelected(3, 2));
  EXPECT_EQ(f.table->ActiveRow(), 4);
  // The drag starts on the selected cell (3, 1) and takes rows 3 and 4 of column 1 out again; (2,
  // 1) and (4, 2) stay selected.
  ui::mouseDown(*f.table, f.Center(3, 1), plat::MouseButton::Left, plat::kCtrl);
  ui::mouseMove(*f.table, f.Center(4, 1));
  ui::mouseUp(*f.table, f.Center(4, 1), plat::MouseButton::Left, plat::kCtrl);
  EXPECT_FALSE(f.table->Selection().IsSelected(4, 1));
  EXPECT_TRUE(f.table->Selection().IsSelected(4, 2));
  EXPECT_TRUE(f.table->Selection().IsSelected(2, 1));
}

TEST(TableGrid, LockedRowsStayBelowTheRowLimit) {
  Fixture f(5);
  f.table->SetLockedRows(5);
  // Five locked rows out of five would leave none for the active cell, so the call changes
  // nothing. Four leave row 4, which becomes active.
  EXPECT_EQ(f.table->LockedRows(), 1);
  f.table->SetLockedRows(4);
  EXPECT_EQ(f.table->LockedRows(), 4);
  f.table->grab();  // paints without "row number out of bounds"
  EXPECT_EQ(f.table->ActiveRow(), 4);
}

TEST(TableGrid, DragsOverAndOntoTheTableReachItsHandlers) {
  Fixture f;
  // Declared after the fixture, the source is destroyed before the form it sits on.
  plat::Edit source(&f.form);
  source.setParent(&f.form);
  std::vector<int32_t> dropped;
  f.table->OnDragOver = [&](plat::Control&, plat::Control* src, plat::Point, bool& accept) {
    accept = src == &source;
  };
  f.table->OnDragDrop = [&](plat::Control&, plat::Control*, plat::Point at) { dropped.push_back(at.y); };
  plat::beginDrag(source);
  EXPECT_TRUE(plat::dragOver(*f.table, f.Center(3, 1)));
  EXPECT_TRUE(plat::dragDrop(*f.table, f.Center(3, 1)));
  // The drop handler gets the point in the table's own coordinates, as it was passed in.
  EXPECT_EQ(dropped, std::vector<int32_t>{f.Center(3, 1).y});
}

TEST(TableGrid, ScalingWidensColumnsAndRows) {
  Fixture f;
  f.table->ScaleBy(120, 96);
  // The sizes grow by 120 / 96: 100 becomes 125 and 20 becomes 25.
  EXPECT_EQ(f.table->Columns().Items(1)->Width(), 125);
  EXPECT_EQ(f.table->Rows().DefaultHeight(), 25);
}

TEST(TableGrid, EnteringRowFiresOncePerRowWhilePainting) {
  Fixture f;
  int rows = 0;
  f.table->OnEnteringRow = [&](plat::Component&, int32_t) { ++rows; };
  // The forced paint reports a row once, however many cells it has, so the count equals the rows
  // in the map.
  f.table->invalidate();
  f.table->update();
  EXPECT_EQ(rows, f.table->RowMap().Count());
}

TEST(TableCells, StringCellAdvancesAtItsLengthAndAtItsEnds) {
  Fixture f;
  f.text->SetMaxLength(5);
  f.text->AutoAdvanceChar = true;
  f.text->AutoAdvanceLeftRight = true;
  f.Goto(2, 1);
  ui::key(plat::VK_F2);
  ui::type("abc");  // "t2abc": the fifth character moves on
  EXPECT_EQ(f.table->ActiveCol(), 2);
  EXPECT_EQ(Str(f.texts[2]), "t2abc");
  // The same cell object now serves column 3 too, where row 2 shows "t22"; position 2 is therefore
  // inside the text.
  f.table->Columns().Items(3)->SetDefaultCell(f.text);
  f.Goto(2, 3);
  ui::key(plat::VK_F2);
  ASSERT_TRUE(f.table->IsEditing());
  f.text->Editor()->setSelection(2, 0);
  ui::key(plat::VK_LEFT);  // the caret in the middle stays in the cell
  EXPECT_EQ(f.table->ActiveCol(), 3);
  EXPECT_TRUE(f.table->IsEditing());
  f.text->Editor()->setSelection(0, 0);
  ui::key(plat::VK_LEFT);
  EXPECT_EQ(f.table->ActiveCol(), 2);
  f.Goto(3, 1);
  ui::key(plat::VK_F2);
  f.text->Editor()->setSelection(2, 0);  // at the end of "t3"
  ui::key(plat::VK_RIGHT);
  EXPECT_EQ(f.table->ActiveCol(), 2);
}

TEST(TableCells, HomeAndEndStayInAStringEditorButLeaveAValidPictureEditor) {
  Fixture f;
  f.Goto(2, 1);
  ui::key(plat::VK_F2);
  ui::key(plat::VK_HOME);
  ui::key(plat::VK_END);
  EXPECT_TRUE(f.table->IsEditing());
  EXPECT_EQ(f.table->ActiveCol(), 1);
  ui::key(plat::VK_ESCAPE);
  f.Goto(2, 2);
  ui::key(plat::VK_F2);
  ASSERT_TRUE(f.table->IsEditing());
  // A valid number lets End close the editor and go to the last column; the string editor uses the
  // key for itself.
  ui::key(plat::VK_END);
  EXPECT_FALSE(f.table->IsEditing());
  EXPECT_EQ(f.table->ActiveCol(), 3);
}

TEST(TableCells, ThePictureCellSavesItsValue) {
  Fixture f;
  f.Goto(4, 2);
  ui::key(plat::VK_F2);
  f.number->EditField()->SetTextByPaste("77");
  ui::key(plat::VK_DOWN);
  EXPECT_EQ(f.numbers[4], 77);
  EXPECT_EQ(f.table->ActiveRow(), 5);
}

// A program table over the fixture's form, counting its text requests.
class TCountingTable : public TWIDTable {
 public:
  using TWIDTable::TWIDTable;
  std::vector<std::pair<int32_t, int32_t>> asked;
  // The request is noted before the inherited text is returned, so the order of the list is the
  // order of the calls.
  std::string tbGetCellString(int32_t row, int32_t col) override {
    asked.emplace_back(row, col);
    return TWIDTable::tbGetCellString(row, col);
  }
};

TEST(ProgramTable, CellTextsRightToLeftAndHeadingRowsByTheGrid) {
  plat::Form form(nullptr);
  new TWidController(&form);
  auto* table = new TCountingTable(&form);
  auto* cell = new TWIDTCPictureField(&form);
  auto* heads = new TWidTCColHead(&form);
  table->setBounds(0, 0, 300, 100);
  table->SetScrollBars(TWidScrollBars::None);
  table->SetColCount(3);
  table->SetLockedCols(0);
  for (int c = 0; c < 3; ++c) {
    table->Columns().Items(c)->SetWidth(100);
    table->Columns().Items(c)->SetDefaultCell(cell);
  }
  // This direct call is recorded too, but the search below starts from (1, 2).
  EXPECT_EQ(table->tbGetCellString(1, 0), "Zeile: 1 Spalte: 0");
  std::vector<int32_t> entered;
  table->OnEnteringColumn = [&](plat::Component&, int32_t c) { entered.push_back(c); };
  form.setClientSize(300, 100);
  form.show();
  table->grab();
  // Columns 2, 1 and 0 of row 1 must follow each other without a gap, so the row is painted from
  // right to left.
  auto at = std::find(table->asked.begin(), table->asked.end(), std::pair<int32_t, int32_t>{1, 2});
  ASSERT_LE(at + 3, table->asked.end());
  EXPECT_EQ(at[1], (std::pair<int32_t, int32_t>{1, 1}));
  EXPECT_EQ(at[2], (std::pair<int32_t, int32_t>{1, 0}));
  for (auto [r, c] : table->asked) EXPECT_GE(r, 1);  // the locked row gets no text
  // A heading cell paints row 0 through the grid's own row painting.
  table->SetLockedRowsCell(heads);
  // The list is emptied so that it holds only requests made with the heading cell in place.
  table->asked.clear();
  entered.clear();
  table->grab();
  for (auto [r, c] : table->asked) EXPECT_GE(r, 1);
  const plat::Image img = table->grab();
  EXPECT_FALSE(img.empty());
}

}  // namespace
}  // namespace forms
