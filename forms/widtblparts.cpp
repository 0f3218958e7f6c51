/*
 * Holds the row settings, columns, colours and grid pens of a table and reports changes to them
 * through callbacks. Row settings are sparse: a row has an entry only while it differs from the
 * default height and visible state, and setCount_ tracks those entries. Columns are an owned
 * vector in which a column's number_ must equal its index, so code that moves or removes columns
 * renumbers before notifying. A column also counts as a user of its default cell, taking a use
 * when the cell is set and giving it back on replacement or destruction.
 */
#include "forms/widtblparts.h"

#include <cmath>

#include "forms/widtcell.h"

namespace forms {

namespace {
int MulDiv(int v, int m, int d) {
  // The product is formed in double, so v * m cannot overflow int, and lround rounds halves away
  // from zero: 18 * 120 / 96 = 22.5 gives 23. The caller must rule out d == 0.
  return static_cast<int>(std::lround(static_cast<double>(v) * m / d));
}
}  // namespace

// ---- rows -------------------------------------------------------------------

void TWidTableRows::Check(int32_t row) const {
  if (row < 0 || row >= limit_) throw EWidTable(kRowOutOfBounds);
}

// A stored height of -1 means "use the default", so callers get it resolved: with a default of 20,
// an entry {-1, true} reads back as {20, true}. Rows from kSparseMaxItems upward have no storage
// and report the defaults.
TWidRowInfo TWidTableRows::GetRowInfo(int32_t row) const {
  Check(row);
  TWidRowInfo out{defaultHeight_, false};
  if (row >= kSparseMaxItems) return out;
  if (const TWidRowInfo* r = data_.Get(row)) {
    out.hidden = r->hidden;
    if (r->height != -1) out.height = r->height;
  }
  return out;
}

bool TWidTableRows::IsRowSet(int32_t row) const {
  Check(row);
  return row < kSparseMaxItems && data_.Get(row) != nullptr;
}

// Overwrites an existing entry in place, so setCount_ grows only when a slot goes from empty to
// filled. Callers have already run Check.
void TWidTableRows::Store(int32_t row, TWidRowInfo info) {
  if (row >= kSparseMaxItems) return;
  if (TWidRowInfo* r = data_.Get(row)) {
    *r = info;
    return;
  }
  data_.Put(row, std::make_unique<TWidRowInfo>(info));
  ++setCount_;
}

void TWidTableRows::Remove(int32_t row) {
  if (row >= kSparseMaxItems || !data_.Get(row)) return;
  data_.Put(row, nullptr);
  --setCount_;
}

void TWidTableRows::SetRow(int32_t row, TWidRowInfo info) {
  Check(row);
  // Folding an explicit default height into -1 lets the row follow later default changes. If it is
  // also visible, nothing is left to store and the entry is dropped, which keeps the map sparse.
  if (info.height < 1 || info.height == defaultHeight_) info.height = -1;
  if (info.height == -1 && !info.hidden) {
    ResetRow(row);
    return;
  }
  Store(row, info);
  Notify(row, 0, taOneChanged);
}

void TWidTableRows::SetHeight(int32_t row, int32_t height) {
  Check(row);
  if (height < 1 || height == defaultHeight_) height = -1;
  if (row >= kSparseMaxItems) return;
  TWidRowInfo* r = data_.Get(row);
  if (!r) {
    if (height == -1) return;
    Store(row, {height, false});
  } else if (height == -1 && !r->hidden) {
    // Back to default height and visible, so the entry would carry no information. A hidden row
    // keeps its entry, with height -1.
    Remove(row);
  } else {
    if (r->height == height) return;
    r->height = height;
  }
  Notify(row, 0, taOneChanged);
}

void TWidTableRows::SetHidden(int32_t row, bool hidden) {
  TWidRowInfo info = GetRowInfo(row);
  if (info.hidden == hidden) return;
  if (row >= kSparseMaxItems) return;
  const TWidRowInfo* r = data_.Get(row);
  // Passes on the raw stored height. Unhiding a row whose entry is {-1, true} sends {-1, false},
  // which SetRow turns into a removal.
  SetRow(row, {r ? r->height : -1, hidden});
}

void TWidTableRows::ResetRow(int32_t row) {
  Check(row);
  Remove(row);
  Notify(row, 0, taOneChanged);
}

void TWidTableRows::Exchange(int32_t row1, int32_t row2) {
  Check(row1);
  Check(row2);
  if (row1 != row2 && row1 < kSparseMaxItems && row2 < kSparseMaxItems) data_.Exchange(row1, row2);
  Notify(row1, row2, taExchanged);
}

void TWidTableRows::Clear() {
  data_.Clear();
  setCount_ = 0;
  Notify(0, 0, taAllCleared);
}

void TWidTableRows::SetDefaultHeight(int32_t h) {
  if (h < 1 || h == defaultHeight_) return;
  defaultHeight_ = h;
  Notify(0, 0, taAllCleared);
}

void TWidTableRows::SetLimit(int32_t n) {
  if (n < 1) n = 1;
  if (n == limit_) return;
  // Entries beyond a reduced limit stay in data_ and in setCount_. Check blocks access to them by
  // row, but ForEachSet and Rescale still visit them, and they show again if the limit grows.
  limit_ = n;
  Notify(-2, 0, taCount);
}

void TWidTableRows::Rescale(int m, int d) {
  if (d == 0) return;
  defaultHeight_ = MulDiv(defaultHeight_, m, d);
  data_.ForAll([&](int32_t, TWidRowInfo& r) {
    // The -1 marker must not be scaled: at 2/1 it would become -2 and no longer mean "default".
    if (r.height != -1) r.height = MulDiv(r.height, m, d);
    return true;
  });
}

void TWidTableRows::ForEachSet(const std::function<void(int32_t, const TWidRowInfo&)>& f) const {
  data_.ForAll([&](int32_t row, TWidRowInfo& r) {
    f(row, r);
    return true;
  });
}

// ---- columns -----------------------------------------------------------------

TWidTableColumn::~TWidTableColumn() {
  if (defaultCell_) defaultCell_->ReleaseUse();
}

void TWidTableColumn::SetDefaultCell(TWidBaseTableCell* cell) {
  if (cell == defaultCell_) return;
  // A cell that cannot serve this table is refused before the old one is released, so the column
  // keeps its current cell.
  if (cell && !cell->CanServe(table_)) return;
  if (defaultCell_) defaultCell_->ReleaseUse();
  defaultCell_ = cell;
  if (cell) cell->AddUse(table_);
  Notify();
}

void TWidTableColumn::SetWidth(int32_t w) {
  if (w == width_) return;
  width_ = w;
  Notify();
}

void TWidTableColumn::SetHidden(bool h) {
  if (h == hidden_) return;
  hidden_ = h;
  Notify();
}

void TWidTableColumn::Assign(const TWidTableColumn& other) {
  width_ = other.width_;
  hidden_ = other.hidden_;
  SetDefaultCell(other.defaultCell_);
  Notify();
}

TWidTableColumns::TWidTableColumns(TWidTableAncestor* table, int32_t count, Factory factory)
    : table_(table), factory_(std::move(factory)) {
  if (!factory_) factory_ = [](TWidTableAncestor* t) { return std::make_unique<TWidTableColumn>(t); };
  for (int32_t i = 0; i < count; ++i) {
    auto c = factory_(table_);
    // Columns are placed directly in the vector, numbered by position, without going through
    // Append and so without notifications.
    c->number_ = i;
    columns_.push_back(std::move(c));
  }
}

TWidTableColumns::~TWidTableColumns() = default;

TWidTableColumn* TWidTableColumns::Items(int32_t index) const {
  return index >= 0 && index < Count() ? columns_[index].get() : nullptr;
}

TWidBaseTableCell* TWidTableColumns::DefaultCell(int32_t index) const {
  TWidTableColumn* c = Items(index);
  return c ? c->DefaultCell() : nullptr;
}

// Takes ownership; a null column or one built for another table is dropped without notice. Number
// and change handler are set before the insertion is announced, so listeners see a complete
// column.
void TWidTableColumns::Append(std::unique_ptr<TWidTableColumn> column) {
  if (!column || column->table_ != table_) return;
  if (Count() >= kMaxTableColumns) throw EWidTable(kMaxColumns);
  column->number_ = Count();
  column->onChange_ = onChange_;
  const int32_t n = column->number_;
  columns_.push_back(std::move(column));
  Notify(n, 0, taInserted);
}

void TWidTableColumns::Renumber(int32_t from) {
  for (int32_t i = from; i < Count(); ++i) columns_[i]->number_ = i;
}

void TWidTableColumns::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  columns_.erase(columns_.begin() + index);
  // Only columns after the gap shift: deleting index 1 of four turns old numbers 2 and 3 into 1
  // and 2.
  Renumber(index);
  Notify(index, 0, taDeleted);
}

void TWidTableColumns::Exchange(int32_t i, int32_t j) {
  if (i == j || !Items(i) || !Items(j)) return;
  std::swap(columns_[i], columns_[j]);
  columns_[i]->number_ = i;
  columns_[j]->number_ = j;
  Notify(i, j, taExchanged);
}

void TWidTableColumns::Clear() {
  columns_.clear();
  Notify(0, 0, taAllCleared);
}

// Grows or shrinks at the end one column at a time, so listeners get a separate notification per
// column and surviving numbers stay put. Zero and negative counts are ignored; Clear empties the
// list.
void TWidTableColumns::SetCount(int32_t n) {
  if (n <= 0 || n == Count()) return;
  while (Count() > n) Delete(Count() - 1);
  while (Count() < n) Append(factory_(table_));
}

void TWidTableColumns::ForgetCell(const TWidBaseTableCell* cell) {
  for (auto& c : columns_)
    if (c->defaultCell_ == cell) {
      // The pointer is cleared directly, without ReleaseUse, unlike in SetDefaultCell. The cell is
      // only compared by address here, never dereferenced.
      c->defaultCell_ = nullptr;
      c->Notify();
    }
}

void TWidTableColumns::SetOnChange(TWidChangeNotify f) {
  onChange_ = std::move(f);
  // Existing columns receive their own copy of the handler; later ones get it in Append.
  for (auto& c : columns_) c->onChange_ = onChange_;
}

// ---- colours and pens ----------------------------------------------------------

void TWidTableColors::Assign(const TWidTableColors& o) {
  Locked = o.Locked, LockedText = o.LockedText;
  ActiveFocused = o.ActiveFocused, ActiveFocusedText = o.ActiveFocusedText;
  ActiveUnfocused = o.ActiveUnfocused, ActiveUnfocusedText = o.ActiveUnfocusedText;
  Editing = o.Editing, EditingText = o.EditingText;
  Selected = o.Selected, SelectedText = o.SelectedText;
  Notify();
}

// Copies the fields directly so that the handler fires once for the whole change. OnChange itself
// is not copied, so the pen keeps reporting to its own owner.
void TWidGridPen::Assign(const TWidGridPen& o) {
  normal_ = o.normal_;
  second_ = o.second_;
  effect_ = o.effect_;
  style_ = o.style_;
  if (OnChange) OnChange();
}

TWidGridPenSet::TWidGridPenSet() {
  NormalGrid.SetStyle(kPenDot);
  LockedGrid.SetEffect(ge3D);
  CellWhenFocused.SetNormalColor(plat::clBlack);
  CellWhenUnfocused.SetNormalColor(plat::clBlack);
  CellWhenUnfocused.SetStyle(kPenDash);
}

void TWidGridPenSet::Assign(const TWidGridPenSet& o) {
  NormalGrid.Assign(o.NormalGrid);
  LockedGrid.Assign(o.LockedGrid);
  CellWhenFocused.Assign(o.CellWhenFocused);
  CellWhenUnfocused.Assign(o.CellWhenUnfocused);
}

void TWidGridPenSet::SetOnChange(std::function<void()> f) {
  NormalGrid.OnChange = f;
  LockedGrid.OnChange = f;
  CellWhenFocused.OnChange = f;
  // The last pen can take f by move because the other three already hold copies.
  CellWhenUnfocused.OnChange = std::move(f);
}

// geBoth combines the insets of geVertical and geHorizontal, while ge3D uses the third field
// alone. Other effects give a value-initialised inset.
TWidRectInset GridEffectInset(TGridEffect e) {
  switch (e) {
    case geVertical:
      return {1, 0, 0};
    case geHorizontal:
      return {0, 1, 0};
    case geBoth:
      return {1, 1, 0};
    case ge3D:
      return {0, 0, 1};
    default:
      return {};
  }
}

}  // namespace forms
