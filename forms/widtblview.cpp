/*
 * Works out, by arithmetic on row and column sizes, what part of a table is on screen and where
 * scrolling should lead. Rows and columns share one set of rules in Axis, a short-lived wrapper
 * over the view, so a rule changed there changes for both directions. Usable settles which numbers
 * may be stood on, Map lays them out in pixels, and the scroll limits and new top rows are built
 * on these. Nothing is cached and the view is not altered: the caller must store a new top row
 * itself.
 */
#include "forms/widtblview.h"

#include <algorithm>

namespace forms {

// ---- visible maps ---------------------------------------------------------------

int32_t TWidVisibleMap::IndexOf(int32_t number) const {
  // The search leaves out the closing entry, whose number is 0 and would break the ascending order
  // that lower_bound needs.
  const int32_t n = Count();
  auto first = entries_.begin(), last = entries_.begin() + n;
  auto it =
      std::lower_bound(first, last, number, [](const TWidMapEntry& e, int32_t v) { return e.number < v; });
  return it != last && it->number == number ? static_cast<int32_t>(it - first) : -1;
}

int32_t TWidVisibleMap::IndexAt(int32_t pixel) const {
  const int32_t n = Count();
  if (n == 0 || pixel < entries_[0].start || pixel >= End()) return -1;
  // Finds the first entry starting after the pixel and steps back one. With starts 0 and 30 and an
  // end of 50, pixel 30 gives index 1, pixel 49 also 1, and pixel 50 was already refused above.
  auto it = std::upper_bound(entries_.begin(), entries_.begin() + n, pixel,
                             [](int32_t v, const TWidMapEntry& e) { return v < e.start; });
  return static_cast<int32_t>(it - entries_.begin()) - 1;
}

// The closing entry of the last call becomes the new row and a fresh one is put behind it. Its
// stored start is kept, so start must equal End(). Add(0, 0, 30) and Add(5, 30, 20) leave {0, 0},
// {5, 30}, {0, 50}. Numbers must be added in ascending order for IndexOf to work.
void TWidVisibleMap::Add(int32_t number, int32_t start, int32_t size) {
  if (entries_.empty())
    entries_.push_back({number, start});
  else
    entries_.back().number = number;
  entries_.push_back({0, start + size});
}

// ---- one direction of the grid ------------------------------------------------------

namespace {

// Rows and columns follow the same rules; an axis names one of them.
struct Axis {
  const TWidTableView& v;
  bool rows;
  int32_t Limit() const { return rows ? v.RowLimit() : v.ColCount(); }
  int32_t Locked() const { return rows ? v.LockedRows : v.LockedCols; }
  bool Hidden(int32_t i) const { return rows ? v.RowHidden(i) : v.ColHidden(i); }
  int32_t Size(int32_t i) const { return rows ? v.RowHeight(i) : v.ColWidth(i); }
  int32_t Client() const { return rows ? v.ClientHeight : v.ClientWidth; }
  int32_t First() const { return rows ? v.TopRow : v.LeftCol; }

  // The nearest unhidden number after i, or -1. Unlike Prev it has no lower bound, so from a low i
  // it can return a locked one.
  int32_t Next(int32_t i) const {
    for (int32_t n = i + 1; n < Limit(); ++n)
      if (!Hidden(n)) return n;
    return -1;
  }
  int32_t Prev(int32_t i) const {
    // Clamping to the limit first lets i lie past the end without asking for rows that do not
    // exist. The walk stops at the first scrollable number.
    for (int32_t n = std::min(i, Limit()) - 1; n >= Locked(); --n)
      if (!Hidden(n)) return n;
    return -1;
  }
  int32_t Usable(int32_t i, int direction) const {
    // A number outside the scrollable part is replaced by the first scrollable one, also when it
    // was past the end. With direction +1 the step then starts from there.
    if (i < Locked() || i >= Limit()) i = Locked();
    if (Locked() >= Limit()) return i;
    int32_t r = -1;
    if (direction == 0) {
      if (!Hidden(i)) return i;
      // Later numbers are preferred, earlier ones are the fallback. With ten rows and rows 8 and 9
      // hidden, asking for 9 finds nothing after it and returns 7.
      r = Next(i);
      if (r < 0) r = Prev(i);
      if (r < 0) return Locked();  // every scrollable one hidden
    } else {
      r = direction > 0 ? Next(i) : Prev(i);
    }
    return r < 0 ? i : r;
  }
  // Lays out the locked part and then the numbers from first on, until the client is covered, so
  // the last entry may be cut off. With a client of 100, rows of 30, one locked and first 1, the
  // map holds rows 0 to 3 and ends at 120.
  TWidVisibleMap Map(int32_t first) const {
    TWidVisibleMap m;
    const int32_t client = Client();
    int32_t pos = 0;
    for (int32_t i = 0; i < std::min(Locked(), Limit()) && pos < client; ++i)
      if (!Hidden(i)) {
        m.Add(i, pos, Size(i));
        pos += Size(i);
      }
    // With no valid first number only the locked part is on the map.
    if (first < Locked() || first >= Limit()) return m;
    for (int32_t i = Hidden(first) ? Next(first) : first; i >= 0 && pos < client; i = Next(i)) {
      m.Add(i, pos, Size(i));
      pos += Size(i);
    }
    return m;
  }
  int32_t LockedExtent() const {
    int32_t total = 0;
    for (int32_t i = 0; i < std::min(Locked(), Limit()) && total < Client(); ++i)
      if (!Hidden(i)) total += Size(i);
    return total;
  }
  bool AllHidden() const {
    // Usable returns a hidden number here only when every scrollable one is hidden, so testing
    // this one result is enough. The limit test below comes first to keep Hidden off a number that
    // does not exist.
    const int32_t last = Usable(Limit() - 1, 0);
    return Locked() >= Limit() || Hidden(last);
  }
  // The first row (column) from which the rest fits the client, at least
  // the last usable one.
  TWidScrollRange Range() const {
    TWidScrollRange r{Locked(), Locked(), Locked(), 0};
    if (Limit() <= Locked() || AllHidden()) return r;
    const int32_t avail = Client() - LockedExtent();
    // Walks up from the last usable number while the sum still fits beside the locked part. With
    // ten rows of 30, one locked and a client of 100, 70 pixels remain: rows 9 and 8 take 60 and
    // row 7 would make 90, so largest is 8 and lastPage is 2. A last row taller than the room is
    // still accepted.
    int32_t top = Usable(Limit() - 1, 0);
    int32_t sum = Size(top);
    for (int32_t p = Prev(top); p >= 0 && sum + Size(p) <= avail; p = Prev(p)) {
      top = p;
      sum += Size(p);
    }
    r.largest = top;
    r.lastPage = Limit() - top;
    r.max = top;
    return r;
  }
  int32_t Scrolled(int direction) const {
    const int32_t first = First();
    switch (direction) {
      case 0:
        return Usable(first, -1);
      case 1:
        return Usable(first, +1);
      case 3: {
        TWidVisibleMap m = Map(first);
        if (m.Empty()) return first;
        const int32_t last = m.Last();
        // The last one on screen, perhaps cut off, becomes the first. If that would not move
        // forward, as when one row fills the client, a single step is taken so that paging cannot
        // get stuck.
        return last <= first ? Usable(first, +1) : last;
      }
      default:
        return PageBack();
    }
  }
  // Up one usable row at a time while the old first row stays on the page.
  int32_t PageBack() const {
    const int32_t first = First();
    const int32_t avail = Client() - LockedExtent();
    int32_t cand = first;
    int32_t above = 0;  // extent from the candidate to the old first one
    for (int32_t p = Prev(first); p >= 0; p = Prev(p)) {
      // The first step is taken whatever its size, so paging back moves whenever something lies
      // above. With 70 pixels free and rows of 30, going back from row 5 accepts 4 and 3, which
      // puts the old first row at 60; row 2 would push it to 90 and off the page.
      if (cand != first && above + Size(p) >= avail) break;
      above += Size(p);
      cand = p;
    }
    return cand;
  }
  int32_t StepScrollTop(int32_t active, int32_t target) const {
    TWidVisibleMap m = Map(First());
    // Applies only when the active one is last on screen and ends exactly at the client's edge;
    // otherwise the caller makes a plain move.
    if (m.Empty() || m.Last() != active || m.End() != Client() || target <= active) return -1;
    int32_t top = First();
    // The top moves one usable number for each one the move passes. With rows 1 to 3 filling the
    // page, going from 3 to 5 passes two rows and moves the top from 1 to 3.
    for (int32_t i = Next(active); i >= 0 && i <= target; i = Next(i)) top = Usable(top, +1);
    return top <= target ? top : -1;
  }
  int32_t ToShow(int32_t i) const {
    const int32_t first = First();
    if (i < Locked()) return first;
    TWidVisibleMap m = Map(first);
    const int32_t idx = m.IndexOf(i);
    // Off the screen on either side, the number itself becomes the first one.
    if (idx < 0) return i;
    int32_t bottom = m.Start(idx) + m.Size(idx);
    int32_t top = first;
    // Drops numbers from the top until the wanted one fits. With a client of 100, rows of 30 and
    // top 1, row 3 ends at 120; dropping row 1 brings that to 90, so the top becomes 2. Stopping
    // at i itself covers a row taller than the client.
    while (bottom > Client() && top != i) {
      bottom -= Size(top);
      const int32_t n = Next(top);
      if (n < 0) break;
      top = n;
    }
    return top;
  }
};

}  // namespace

int32_t TWidTableView::UsableRow(int32_t row, int direction) const {
  return Axis{*this, true}.Usable(row, direction);
}
int32_t TWidTableView::UsableCol(int32_t col, int direction) const {
  return Axis{*this, false}.Usable(col, direction);
}
TWidVisibleMap TWidTableView::BuildRowMap(int32_t topRow) const {
  return Axis{*this, true}.Map(topRow);
}
TWidVisibleMap TWidTableView::BuildColMap(int32_t leftCol) const {
  return Axis{*this, false}.Map(leftCol);
}

int32_t TWidTableView::VertDivisor() const {
  // The divisor exceeds the limit divided by 1024, which keeps scroll positions below 1024. For
  // 20000 rows it is 19 + 1 = 20.
  return RowLimit() >= 16384 ? RowLimit() / 1024 + 1 : 1;
}

TWidScrollRange TWidTableView::VertRange() const {
  TWidScrollRange r = Axis{*this, true}.Range();
  const int32_t d = VertDivisor();
  // Only the bar's ends are divided; largest and lastPage stay in rows, and the callers that clamp
  // depend on that.
  r.max = r.largest / d;
  if (d > 1) r.min = LockedRows / d;
  return r;
}

int32_t TWidTableView::VertPosition(int32_t topRow) const {
  return topRow / VertDivisor();
}

int32_t TWidTableView::TopRowForThumb(int32_t pos) const {
  // The ends are handled apart because the division loses the remainder. With divisor 20 and a
  // largest top row of 19990, max is 999 and 999 * 20 would stop at 19980; the end position gives
  // 19990 instead.
  const TWidScrollRange r = VertRange();
  int32_t top;
  if (pos <= r.min)
    top = LockedRows;
  else if (pos >= r.max)
    top = r.largest;
  else
    top = std::min(pos * VertDivisor(), r.largest);
  return UsableRow(top, 0);
}

// Positions count unhidden columns rather than column numbers. With one locked column, column 3
// hidden and a largest left column of 4, columns 1, 2 and 4 count, so max is 2. largest stays a
// column number.
TWidScrollRange TWidTableView::HorzRange() const {
  const Axis a{*this, false};
  TWidScrollRange r = a.Range();
  int32_t count = 0;
  if (!a.AllHidden())
    for (int32_t c = a.Usable(LockedCols, 0); c >= 0 && c <= r.largest; c = a.Next(c)) ++count;
  r.min = 0;
  r.max = std::max(count - 1, 0);
  return r;
}

int32_t TWidTableView::HorzPosition(int32_t leftCol) const {
  int32_t n = 0;
  // Capped at the column count so that no missing column is asked for its hidden flag.
  for (int32_t c = LockedCols; c < std::min(leftCol, ColCount()); ++c)
    if (!ColHidden(c)) ++n;
  return n;
}

int32_t TWidTableView::LeftColForThumb(int32_t pos) const {
  const Axis a{*this, false};
  const int32_t largest = a.Range().largest;
  int32_t c = a.Usable(LockedCols, 0);
  // The reverse of HorzPosition: each position is one step to the next unhidden column. Where
  // column 3 is hidden, position 2 leads from 1 over 2 to 4.
  for (int32_t i = 0; i < pos && c < largest; ++i) c = a.Usable(c, +1);
  return std::min(c, largest);
}

int32_t TWidTableView::ScrolledTopRow(int direction) const {
  return Axis{*this, true}.Scrolled(direction);
}
int32_t TWidTableView::ScrolledLeftCol(int direction) const {
  return Axis{*this, false}.Scrolled(direction);
}
int32_t TWidTableView::TopRowToShow(int32_t row) const {
  return Axis{*this, true}.ToShow(row);
}
int32_t TWidTableView::LeftColToShow(int32_t col) const {
  return Axis{*this, false}.ToShow(col);
}

int32_t TWidTableView::DownScrollTop(int32_t activeRow, int32_t target) const {
  return Axis{*this, true}.StepScrollTop(activeRow, target);
}
int32_t TWidTableView::RightScrollLeft(int32_t activeCol, int32_t target) const {
  return Axis{*this, false}.StepScrollTop(activeCol, target);
}

int32_t TWidTableView::ClampTopRow(int32_t row) const {
  return std::min(UsableRow(row, 0), VertRange().largest);
}
int32_t TWidTableView::ClampLeftCol(int32_t col) const {
  return std::min(UsableCol(col, 0), HorzRange().largest);
}

int32_t TWidTableView::BotOfPageRow() const {
  const TWidVisibleMap m = BuildRowMap(TopRow);
  if (m.Empty()) return UsableRow(TopRow, 0);
  int32_t row = m.Last();
  // The map runs past the client, so its last row is cut off and the one before it is taken. If
  // that is a locked row, the top row stands in below.
  if (m.End() > ClientHeight) row = m.Number(std::max(m.Count() - 2, 0));
  if (row < LockedRows) row = TopRow;
  return UsableRow(row, 0);
}

TWidTableView::PageMove TWidTableView::NextPage(int32_t activeRow) const {
  const TWidVisibleMap m = BuildRowMap(TopRow);
  if (m.Empty()) return {};
  const int32_t idx = m.IndexOf(activeRow);
  // The last row on screen becomes the new top, but when it is already the active row the page
  // starts one further, so the command still moves.
  int32_t top = m.Last() == activeRow ? UsableRow(activeRow, +1) : m.Last();
  top = ClampTopRow(std::max(top, LockedRows));
  const TWidVisibleMap n = BuildRowMap(top);
  int32_t row = top;
  // The index on screen is carried over. If rows 0 to 3 are shown and row 2 is active, its index
  // is 2; a page with rows 0, 3, 4 and 5 then gives row 4. A shorter page gives its last row, and
  // an active row off screen gives the new top.
  if (idx >= 0 && !n.Empty()) row = n.Number(std::min(idx, n.Count() - 1));
  return {top, UsableRow(row, 0)};
}

TWidTableView::PageMove TWidTableView::PrevPage(int32_t activeRow) const {
  // Nothing moves only if the active row is the top one with no usable row above. If just the page
  // cannot move, the active row goes to the top row.
  if (activeRow == TopRow && UsableRow(TopRow, -1) == TopRow) return {};
  const TWidVisibleMap m = BuildRowMap(TopRow);
  const int32_t idx = m.IndexOf(activeRow);
  const int32_t top = ClampTopRow(Axis{*this, true}.PageBack());
  int32_t row = top;
  if (top != TopRow && idx >= 0) {
    const TWidVisibleMap n = BuildRowMap(top);
    if (!n.Empty()) row = n.Number(std::min(idx, n.Count() - 1));
  }
  return {top, UsableRow(row, 0)};
}

}  // namespace forms
