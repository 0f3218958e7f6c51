#pragma once
// The geometry of a table without a window: which rows and columns are
// usable (not hidden), what the visible maps hold for a top-left cell and a
// client size, the scroll ranges and thumb positions, paging, and the
// targets of the moving commands.

#include <cstdint>
#include <vector>

#include "forms/widtblparts.h"

namespace forms {

struct TWidMapEntry {
  int32_t number = 0;  // row or column number
  int32_t start = 0;   // pixel offset in the client area
};

// The rows (or columns) on screen: locked ones first, then from the top row
// (left column) until the client is covered; one more entry behind the
// last holds the end of the last one.
class TWidVisibleMap {
 public:
  int32_t Count() const { return entries_.empty() ? 0 : static_cast<int32_t>(entries_.size()) - 1; }
  [[nodiscard]] bool Empty() const { return Count() == 0; }
  int32_t Number(int32_t index) const { return entries_[index].number; }
  int32_t Start(int32_t index) const { return entries_[index].start; }
  int32_t Size(int32_t index) const { return entries_[index + 1].start - entries_[index].start; }
  // The end of the last entry (0 when empty).
  int32_t End() const { return entries_.empty() ? 0 : entries_.back().start; }
  // The index of a number on screen, or -1.
  int32_t IndexOf(int32_t number) const;
  // The index whose extent holds the pixel, or -1.
  int32_t IndexAt(int32_t pixel) const;
  int32_t Last() const { return Number(Count() - 1); }
  void Clear() { entries_.clear(); }
  void Add(int32_t number, int32_t start, int32_t size);

 private:
  std::vector<TWidMapEntry> entries_;
};

// What the scroll bar shows for one direction.
struct TWidScrollRange {
  int32_t min = 0, max = 0;
  int32_t largest = 0;   // largest top row or left column
  int32_t lastPage = 0;  // rows (columns) from the largest on
};

class TWidTableView {
 public:
  TWidTableView(const TWidTableRows& rows, const TWidTableColumns& columns)
      : rows_(&rows), columns_(&columns) {}
  void Bind(const TWidTableRows& rows, const TWidTableColumns& columns) {
    rows_ = &rows;
    columns_ = &columns;
  }

  int32_t LockedRows = 1, LockedCols = 1;
  int32_t TopRow = 1, LeftCol = 1;
  int32_t ClientWidth = 0, ClientHeight = 0;

  int32_t RowLimit() const { return rows_->Limit(); }
  int32_t ColCount() const { return columns_->Count(); }
  [[nodiscard]] bool RowHidden(int32_t row) const { return rows_->GetHidden(row); }
  [[nodiscard]] bool ColHidden(int32_t col) const { return columns_->Items(col)->Hidden(); }
  int32_t RowHeight(int32_t row) const { return rows_->GetHeight(row); }
  int32_t ColWidth(int32_t col) const { return columns_->Items(col)->Width(); }

  // direction 0: the number itself or the nearest usable after, else
  // before; +1 the next after; -1 the nearest before (not below the locked
  // ones); the number unchanged when there is none.
  int32_t UsableRow(int32_t row, int direction) const;
  int32_t UsableCol(int32_t col, int direction) const;

  TWidVisibleMap BuildRowMap(int32_t topRow) const;
  TWidVisibleMap BuildColMap(int32_t leftCol) const;

  TWidScrollRange VertRange() const;
  TWidScrollRange HorzRange() const;
  // The divisor of the vertical bar: 1 below 16384 rows, else
  // (RowLimit div 1024) + 1 for range, position and thumb alike.
  int32_t VertDivisor() const;
  int32_t VertPosition(int32_t topRow) const;
  // The top row a thumb position gives.
  int32_t TopRowForThumb(int32_t pos) const;
  int32_t HorzPosition(int32_t leftCol) const;
  int32_t LeftColForThumb(int32_t pos) const;

  // ScrollBy's new top row (left column): 0 one back, 1 one forward, 2 page
  // back, 3 page forward.
  int32_t ScrolledTopRow(int direction) const;
  int32_t ScrolledLeftCol(int direction) const;
  // The top row (left column) after bringing a row (column) into view.
  int32_t TopRowToShow(int32_t row) const;
  int32_t LeftColToShow(int32_t col) const;

  // Targets of the moving commands for the active row (column).
  // ccBotOfPage: the last fully visible row, never a locked one.
  int32_t BotOfPageRow() const;
  // ccNextPage / ccPrevPage: the new top row and the target row, keeping
  // the active row's place on screen; {-1, -1} when nothing moves.
  struct PageMove {
    int32_t top = -1, row = -1;
  };
  PageMove NextPage(int32_t activeRow) const;
  PageMove PrevPage(int32_t activeRow) const;
  // ccDown (ccRight) from the last fully visible row (column) to a target
  // below: the top row (left column) that scrolls by as many rows as the
  // move passes, or -1 for the plain move.
  int32_t DownScrollTop(int32_t activeRow, int32_t target) const;
  int32_t RightScrollLeft(int32_t activeCol, int32_t target) const;
  // A top row (left column) no larger than the largest one.
  int32_t ClampTopRow(int32_t row) const;
  int32_t ClampLeftCol(int32_t col) const;

 private:
  const TWidTableRows* rows_;
  const TWidTableColumns* columns_;
};

}  // namespace forms
