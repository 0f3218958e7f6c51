/*
 * Checks the arithmetic behind a scrolling table against figures worked out by hand. Rows and
 * columns hold sizes and hidden flags, and a view built on both answers which rows fit, how far
 * the scroll bars reach and where a page move lands. Changes are reported through callbacks, which
 * the tests collect as lists or counts. The view tests share one geometry and alter it between
 * checks, so the order of statements inside a test matters.
 */
#include "forms/widtblview.h"

#include <gtest/gtest.h>

#include "forms/widtcell.h"

namespace forms {
namespace {

TEST(TableRows, HeightsNormaliseAndOutOfRangeRowsRaise) {
  TWidTableRows rows;
  std::vector<std::tuple<int32_t, int32_t, int>> notes;
  rows.OnChange = [&](int32_t a, int32_t b, int act) { notes.emplace_back(a, b, act); };
  rows.SetHeight(3, 40);
  EXPECT_TRUE(rows.IsRowSet(3));
  rows.SetHeight(3, 30);  // the default height removes the record
  EXPECT_FALSE(rows.IsRowSet(3));
  rows.SetRow(4, {50, true});
  rows.SetHeight(4, 0);  // a hidden row keeps {-1, hidden}
  EXPECT_TRUE(rows.IsRowSet(4));
  // The stored -1 stands for the default height, so a reader gets 30 and not the marker.
  EXPECT_EQ(rows.GetRowInfo(4), (TWidRowInfo{30, true}));
  EXPECT_EQ(rows.SetCount(), 1);
  try {
    rows.GetHeight(10);
    FAIL();
  } catch (const EWidTable& e) {
    EXPECT_STREQ(e.what(), "row number out of bounds");
  }
  EXPECT_THROW(rows.SetHeight(-1, 5), EWidTable);
  rows.SetLimit(0);
  EXPECT_EQ(rows.Limit(), 1);
  EXPECT_EQ(std::get<0>(notes.back()), -2);
  rows.SetLimit(400000);
  rows.SetRow(320000, {70, true});  // beyond the sparse range: default, never hidden
  EXPECT_EQ(rows.GetRowInfo(320000), (TWidRowInfo{30, false}));
  // 30 * 120 / 96 is 37.5, which rounds up to 38.
  rows.Rescale(120, 96);
  EXPECT_EQ(rows.DefaultHeight(), 38);
}

TEST(TableColumns, CountAndLimitsNotify) {
  TWidTableColumns cols(nullptr, 10);
  std::vector<std::tuple<int32_t, int32_t, int>> notes;
  cols.SetOnChange([&](int32_t a, int32_t b, int act) { notes.emplace_back(a, b, act); });
  cols.SetCount(8);
  // Columns go from the end, one note per column, so the numbers below the one just removed still
  // hold.
  EXPECT_EQ(notes, (std::vector<std::tuple<int32_t, int32_t, int>>{{9, 0, taDeleted}, {8, 0, taDeleted}}));
  cols.Items(2)->SetWidth(80);
  cols.Exchange(2, 5);
  EXPECT_EQ(cols.Items(5)->Width(), 80);
  // The width travels with the exchanged column, while Number follows the new position.
  EXPECT_EQ(cols.Items(5)->Number(), 5);
  EXPECT_EQ(cols.Items(8), nullptr);
  // A count of 0 is ignored and 8 stays, whereas a row limit of 0 is raised to 1.
  cols.SetCount(0);
  EXPECT_EQ(cols.Count(), 8);
}

TEST(GridPens, SetDefaults) {
  TWidGridPenSet pens;
  EXPECT_EQ(pens.NormalGrid.Style(), kPenDot);
  EXPECT_EQ(pens.LockedGrid.Effect(), ge3D);
  EXPECT_EQ(pens.CellWhenUnfocused.Style(), kPenDash);
  EXPECT_EQ(pens.CellWhenFocused.NormalColor(), plat::clBlack);
}

// A table geometry: 30-pixel rows, 100-pixel columns.
struct Geometry {
  TWidTableRows rows;
  TWidTableColumns cols{nullptr, 5};
  // Must stay below rows and cols: members are built in declaration order, and this initialiser
  // uses both.
  TWidTableView view{rows, cols};
  Geometry(int32_t limit, int32_t height) {
    rows.SetLimit(limit);
    view.ClientWidth = 250;
    view.ClientHeight = height;
    for (int i = 0; i < cols.Count(); ++i) cols.Items(i)->SetWidth(100);
  }
};

TEST(TableView, UsableRowsSkipHiddenOnesAndAllHiddenCollapses) {
  Geometry g(10, 95);
  g.rows.SetHidden(2, true);
  g.rows.SetHidden(9, true);
  EXPECT_EQ(g.view.UsableRow(2, 0), 3);
  // Row 9 is the last, so with nothing usable after it the search turns back to 8.
  EXPECT_EQ(g.view.UsableRow(9, 0), 8);
  EXPECT_EQ(g.view.UsableRow(3, -1), 1);
  EXPECT_EQ(g.view.UsableRow(8, +1), 8);
  EXPECT_EQ(g.view.UsableRow(0, 0), 1);   // a locked row becomes LockedRows
  EXPECT_EQ(g.view.UsableRow(50, 0), 1);  // beyond the limit too
  auto map = g.view.BuildRowMap(2);
  ASSERT_EQ(map.Count(), 4);  // 0, 3, 4, 5 (the last cut off)
  EXPECT_EQ(map.Number(1), 3);
  // Row 5 spans 90 to 120, so the map ends below the 95-pixel window instead of at its edge.
  EXPECT_EQ(map.End(), 120);
  EXPECT_EQ(map.IndexOf(4), 2);
  EXPECT_EQ(map.IndexOf(2), -1);
  EXPECT_EQ(map.IndexAt(65), 2);
  // With no row left to show, row 1 is still the answer and the range shrinks to that one value.
  for (int r = 1; r < 10; ++r) g.rows.SetHidden(r, true);
  EXPECT_EQ(g.view.UsableRow(5, 0), 1);
  const auto range = g.view.VertRange();
  EXPECT_EQ(range.min, 1);
  EXPECT_EQ(range.max, 1);
}

TEST(TableView, VerticalRangeLargestTopRowAndThumb) {
  Geometry g(10, 95);  // heading 30, room for two full rows
  auto r = g.view.VertRange();
  // 95 less the heading leaves 65 pixels, two whole rows, so the last page starts at 8 and shows 8
  // and 9.
  EXPECT_EQ(r.largest, 8);
  EXPECT_EQ(r.lastPage, 2);
  g.rows.SetHidden(8, true);
  // Rows 7 and 9 now make up the last page.
  EXPECT_EQ(g.view.VertRange().largest, 7);
  EXPECT_EQ(g.view.TopRowForThumb(4), 4);
  EXPECT_EQ(g.view.TopRowForThumb(8), 7);
}

TEST(TableView, LargeTablesShareOneDivisorForRangePositionAndThumb) {
  Geometry g(20000, 95);
  EXPECT_EQ(g.view.VertDivisor(), 20);
  const auto r = g.view.VertRange();
  EXPECT_EQ(r.largest, 19998);
  EXPECT_EQ(r.max, 999);
  EXPECT_LE(g.view.VertPosition(r.largest), r.max);
  EXPECT_EQ(g.view.TopRowForThumb(500), 10000);
  EXPECT_EQ(g.view.TopRowForThumb(501) - g.view.TopRowForThumb(500), 20);
  // 999 * 20 is 19980, which would leave the last 18 top rows out of reach, so the end of the bar
  // maps straight to the largest top row.
  EXPECT_EQ(g.view.TopRowForThumb(r.max), 19998);
  EXPECT_EQ(g.view.TopRowForThumb(r.min), 1);
}

TEST(TableView, HorizontalRangeCountsUsableColumns) {
  Geometry g(10, 95);
  g.cols.Items(2)->SetHidden(true);
  const auto r = g.view.HorzRange();  // 150 pixels right of the locked column
  EXPECT_EQ(r.largest, 4);
  EXPECT_EQ(r.max, 2);  // columns 1, 3, 4
  // Thumb positions count usable columns from 0: column 1 is 0, column 3 is 1 and column 4 is 2.
  EXPECT_EQ(g.view.HorzPosition(4), 2);
  EXPECT_EQ(g.view.LeftColForThumb(1), 3);
}

TEST(TableView, CommandTargets) {
  Geometry g(20, 100);  // heading 30, rows 1 and 2 whole, row 3 cut off
  EXPECT_EQ(g.view.BotOfPageRow(), 2);
  g.view.ClientHeight = 90;  // no row cut off
  EXPECT_EQ(g.view.BotOfPageRow(), 2);
  g.view.ClientHeight = 40;  // only row 1, cut off: never a locked row
  EXPECT_EQ(g.view.BotOfPageRow(), 1);

  g.view.ClientHeight = 120;  // rows 1..3 whole
  auto next = g.view.NextPage(2);
  // Pages overlap by one row: row 3, the last whole one, becomes the top.
  EXPECT_EQ(next.top, 3);
  EXPECT_EQ(next.row, 4);  // the second place on screen again
  g.view.TopRow = 3;
  auto prev = g.view.PrevPage(4);
  EXPECT_EQ(prev.top, 1);
  EXPECT_EQ(prev.row, 2);
  g.view.TopRow = 1;
  // -1 reports that there is nothing to scroll.
  EXPECT_EQ(g.view.PrevPage(1).top, -1);
  // ccDown from the last fully visible row scrolls by one.
  EXPECT_EQ(g.view.DownScrollTop(3, 4), 2);
  EXPECT_EQ(g.view.DownScrollTop(2, 3), -1);
  EXPECT_EQ(g.view.ScrolledTopRow(3), 3);
  EXPECT_EQ(g.view.ScrolledTopRow(1), 2);
  EXPECT_EQ(g.view.TopRowToShow(15), 15);  // off screen: becomes the top row
  g.view.ClientHeight = 100;
  EXPECT_EQ(g.view.TopRowToShow(3), 2);  // cut off: scrolled just far enough
}

TEST(TableView, PagingEveryThirdRowHidden) {
  Geometry g(3000, 120);
  for (int r = 3; r < 3000; r += 3) g.rows.SetHidden(r, true);
  auto next = g.view.NextPage(1);
  EXPECT_EQ(next.top, 4);  // rows 1, 2, 4 on the first page
  g.view.TopRow = next.top;
  // Paging back restores the old top row although hidden rows lie between.
  EXPECT_EQ(g.view.PrevPage(next.row).top, 1);
  // 2997 is hidden, so the last three usable rows are 2996, 2998 and 2999.
  EXPECT_EQ(g.view.VertRange().largest, 2996);
}

TEST(CellOverrides, FollowInsertedDeletedAndExchangedRowsAndColumns) {
  TWidTableCells cells(nullptr);
  int notes = 0;
  cells.OnChange = [&] { ++notes; };
  EXPECT_EQ(cells.Get(2, 3).color, plat::clNotSet);  // no record: the defaults
  cells.SetColor(2, 3, plat::clRed);
  cells.SetAccess(5, 0, otxReadOnly);
  // Both records lie below row 1 and move down: (2,3) becomes (3,3) and (5,0) becomes (6,0).
  cells.InsertRow(1);
  EXPECT_EQ(cells.Get(3, 3).color, plat::clRed);
  cells.DeleteCol(0);
  EXPECT_EQ(cells.Get(3, 2).color, plat::clRed);
  EXPECT_EQ(cells.Get(6, 0).access, otxDefault);  // its column went
  EXPECT_EQ(cells.Count(), 1);
  // The red record goes from (3,2) to (9,2), then to (9,4).
  cells.ExchangeRows(3, 9);
  cells.ExchangeCols(2, 4);
  EXPECT_EQ(cells.Get(9, 4).color, plat::clRed);
  cells.DeleteRow(9);
  EXPECT_EQ(cells.Count(), 0);
  EXPECT_GT(notes, 0);
  TWidTCColHead head(nullptr);
  cells.SetCell(1, 1, &head);
  EXPECT_EQ(head.UseCount(), 1);
  cells.DeleteRow(1);  // freeing the record releases the cell
  EXPECT_EQ(head.UseCount(), 0);
}

TEST(ColumnHeadings, LettersAndExchangePadding) {
  EXPECT_EQ(ColumnLetters(1), "A");
  EXPECT_EQ(ColumnLetters(26), "Z");
  EXPECT_EQ(ColumnLetters(27), "AA");
  EXPECT_EQ(ColumnLetters(28), "AB");
  TWidTCColHead head(nullptr);
  head.SetHeadings({"a", "b", "c"});
  // Index 7 lies past the three headings, so the list is padded with empty texts to 8 before "c"
  // moves there.
  head.ColumnsChanged(2, 7, taExchanged);
  ASSERT_EQ(head.Headings().size(), 8u);
  EXPECT_EQ(head.Headings()[7], "c");
  EXPECT_EQ(head.Headings()[2], "");
  head.ColumnsChanged(1, 0, taInserted);
  EXPECT_EQ(head.Headings()[1], "");
  EXPECT_EQ(head.Headings()[2], "b");
  head.ColumnsChanged(1, 0, taDeleted);
  EXPECT_EQ(head.Headings()[1], "b");
  head.SetShowLetters(false);
  EXPECT_EQ(head.HeadingText(1, {}), "b");
}

}  // namespace
}  // namespace forms
