/*
 * Runs a grid control: it maps rows and columns to pixels, repaints marked cells and keeps an
 * in-place editor in step with the layout. view_ decides what shows, rowMap_ and colMap_ hold the
 * result, and invalid_ collects cells to repaint until redrawLocks_ falls to 0. Layout changes
 * mostly take a redraw lock and call Relayout, which corrects the active and top left cells before
 * the repaint. Painting asks CellFor for a cell object, fetches data and attributes through
 * events, and adds the grid lines. An open edit must end while its row and column still mean the
 * same storage.
 */
#include "forms/widtable.h"

#include <algorithm>
#include <cmath>

#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/form.h"

namespace forms {

namespace {
void Post(plat::Component& target, uint32_t id, intptr_t w = 0, intptr_t l = 0) {
  plat::Application::instance().postMessage(target, plat::Message{id, w, l});
}
plat::Rect Reduced(plat::Rect r, TGridEffect e) {
  const TWidRectInset in = GridEffectInset(e);
  r.right -= in.right + in.all;
  r.bottom -= in.bottom + in.all;
  r.left += in.all;
  r.top += in.all;
  return r;
}
}  // namespace

// ---- ancestor --------------------------------------------------------------------

TWidTableAncestor::TWidTableAncestor(plat::Component* owner) : TWidBase(owner) {}
TWidTableAncestor::~TWidTableAncestor() {
  // The callbacks capture this, so a cell outliving the table would otherwise call into a
  // destroyed object.
  for (TWidTableCellAncestor* c : cells_) c->OnCellChange = nullptr;
}

void TWidTableAncestor::RegisterCell(TWidTableCellAncestor* cell) {
  if (std::find(cells_.begin(), cells_.end(), cell) != cells_.end()) return;
  cells_.push_back(cell);
  cell->OnCellChange = [this] { InvalidateAll(); };
}

void TWidTableAncestor::UnregisterCell(TWidTableCellAncestor* cell) {
  cells_.erase(std::remove(cells_.begin(), cells_.end(), cell), cells_.end());
}

// ---- construction ------------------------------------------------------------------

TWidCustomTable::TWidCustomTable(plat::Component* owner)
    : TWidTableAncestor(owner),
      overrides_(std::make_unique<TWidTableCells>(this)),
      columns_(std::make_unique<TWidTableColumns>(this, 10)),
      rows_(std::make_unique<TWidTableRows>()),
      view_(*rows_, *columns_) {
  setTabStop(true);
  setEraseBackground(false);
  setColor(plat::clWindow);
  colors_.OnChange = [this] { InvalidateTable(); };
  pens_.SetOnChange([this] { InvalidateTable(); });
  // These links belong to the present objects; SetColumns and SetRows must set them again on a
  // replacement.
  columns_->SetOnChange([this](int32_t a, int32_t b, int act) { ColumnsChanged(a, b, act); });
  rows_->OnChange = [this](int32_t a, int32_t b, int act) { RowsChanged(a, b, act); };
  overrides_->OnChange = [this] { InvalidateTable(); };
  AfterCreate();
}

TWidCustomTable::~TWidCustomTable() {
  // The edit is closed with empty data while the members it may call back into still exist.
  if (editingCell_) {
    editingCell_->StopEditing(false, {});
    editingCell_ = nullptr;
  }
  // Cells outlive nothing of ours: drop their links to this table.
  for (TWidTableCellAncestor* c : std::vector<TWidTableCellAncestor*>(Cells()))
    if (auto* cell = dynamic_cast<TWidBaseTableCell*>(c)) {
      // UnregisterCell leaves the callback in place, so it is cleared here. The loop runs over a
      // copy of the list because UnregisterCell erases from the original.
      cell->OnCellChange = nullptr;
      UnregisterCell(cell);
    }
  if (lockedRowsCell_) lockedRowsCell_->ReleaseUse();
  lockedRowsCell_ = nullptr;
}

void TWidCustomTable::AfterCreate() {
  Post(*this, kMsgTblResolveNames);
  redrawLocks_ = 0;
  UpdateScrollBars();
  RebuildMaps();
  selAnchorRow_ = activeRow_;
  selAnchorCol_ = activeCol_;
  created_ = true;
}

// ---- maps, scroll bars and repainting --------------------------------------------------

void TWidCustomTable::RebuildMaps() {
  const plat::Rect c = clientRect();
  view_.ClientWidth = c.width();
  view_.ClientHeight = c.height();
  rowMap_ = view_.BuildRowMap(view_.TopRow);
  colMap_ = view_.BuildColMap(view_.LeftCol);
}

void TWidCustomTable::UpdateScrollBars() {
  // Under a lock the work is put off: barsStale_ makes the last SetRedrawAllowed(true) call this
  // again.
  if (redrawLocks_ > 0) {
    barsStale_ = true;
    return;
  }
  barsStale_ = false;
  const plat::Rect c = clientRect();
  view_.ClientWidth = c.width();
  view_.ClientHeight = c.height();
  const bool vert = scrollBars_ == TWidScrollBars::Both || scrollBars_ == TWidScrollBars::Vertical;
  const bool horz = scrollBars_ == TWidScrollBars::Both || scrollBars_ == TWidScrollBars::Horizontal;
  const TWidScrollRange v = view_.VertRange();
  if (vert) {
    vertScrollBar().setRange(v.min, v.max, false);
    vertScrollBar().setPosition(view_.VertPosition(view_.TopRow));
  } else {
    vertScrollBar().setRange(0, 0);
  }
  const TWidScrollRange h = view_.HorzRange();
  if (horz) {
    horzScrollBar().setRange(h.min, h.max, false);
    horzScrollBar().setPosition(view_.HorzPosition(view_.LeftCol));
  } else {
    horzScrollBar().setRange(0, 0);
  }
}

plat::Rect TWidCustomTable::CellRect(int32_t row, int32_t col) const {
  const int32_t ri = rowMap_.IndexOf(row), ci = colMap_.IndexOf(col);
  // Rows and columns outside the present maps give an empty rectangle, which callers must expect
  // for a cell scrolled out of view.
  if (ri < 0 || ci < 0) return {};
  return {colMap_.Start(ci), rowMap_.Start(ri), colMap_.Start(ci) + colMap_.Size(ci),
          rowMap_.Start(ri) + rowMap_.Size(ri)};
}

void TWidCustomTable::MarkCell(int32_t row, int32_t col) {
  if (rowMap_.IndexOf(row) < 0 || colMap_.IndexOf(col) < 0) return;
  invalid_.AddCell(row, col);
  if (redrawLocks_ == 0) RepaintMarked();
}

void TWidCustomTable::InvalidateCell(int32_t row, int32_t col) {
  MarkCell(row, col);
}

void TWidCustomTable::InvalidateRow(int32_t row) {
  if (rowMap_.IndexOf(row) < 0) return;
  for (int32_t i = 0; i < colMap_.Count(); ++i) invalid_.AddCell(row, colMap_.Number(i));
  if (redrawLocks_ == 0) RepaintMarked();
}

void TWidCustomTable::InvalidateTable() {
  for (int32_t r = 0; r < rowMap_.Count(); ++r)
    for (int32_t c = 0; c < colMap_.Count(); ++c) invalid_.AddCell(rowMap_.Number(r), colMap_.Number(c));
  // With this mark RepaintMarked redraws the whole control instead of going cell by cell.
  invalid_.MarkUnusedArea();
  if (redrawLocks_ == 0) RepaintMarked();
}

void TWidCustomTable::InvalidateAll() {
  // Taking the lock also hides an open editor and its release shows it again, so the editor is
  // placed anew over the repainted cells; InvalidateTable alone does not touch the editor.
  RedrawLock lock(*this);
  InvalidateTable();
}

void TWidCustomTable::RepaintMarked() {
  if (invalid_.IsEmpty()) return;
  // Cells show in the client area and in the corner between two scroll bars;
  // the parts of cells cut off under a bar must not mark the bar for
  // repainting.
  const plat::Rect client = clientRect();
  const plat::Rect corner{client.right, client.bottom, width(), height()};
  const auto mark = [&](const plat::Rect& r) {
    for (const plat::Rect& shown : {client, corner})
      if (const plat::Rect part = r.intersected(shown); !part.empty()) invalidate(part);
  };
  if (invalid_.UnusedAreaMarked()) {
    mark({0, 0, width(), height()});  // every cell with the area beyond them
  } else {
    for (const TWidCellAddr& a : invalid_.Items()) mark(CellRect(a.row, a.col));
  }
  invalid_.Clear();
}

void TWidCustomTable::MarkRowLocked(int32_t row, TWidCellArray& into) {
  for (int32_t i = 0; i < colMap_.Count() && colMap_.Number(i) < view_.LockedCols; ++i)
    into.AddCell(row, colMap_.Number(i));
}

void TWidCustomTable::MarkColLocked(int32_t col, TWidCellArray& into) {
  for (int32_t i = 0; i < rowMap_.Count() && rowMap_.Number(i) < view_.LockedRows; ++i)
    into.AddCell(rowMap_.Number(i), col);
}

// ---- redraw lock -----------------------------------------------------------------------

bool TWidCustomTable::EditorHasFocus() const {
  plat::Control* f = plat::Application::instance().focusedControl();
  plat::Control* ed = editingCell_ ? editingCell_->EditorWindow() : nullptr;
  return ed && f && (f == ed || ed->contains(f));
}

void TWidCustomTable::HideEditorForLock() {
  if (!(state_ & tsEditorShown) || !editingCell_) return;
  MarkRect(activeRow_, activeCol_, activeRow_, activeCol_);
  // Read before hiding, since a hidden editor may no longer hold the focus.
  const bool hadFocus = EditorHasFocus();
  editingCell_->HideEditor();
  // The edit itself goes on: tsEditorHidden records that its window is just out of sight, so
  // ShowHiddenEditor can bring it back.
  state_ = (state_ & ~tsEditorShown) | tsEditorHidden;
  if (hadFocus) setFocus();
}

void TWidCustomTable::SetRedrawAllowed(bool allow) {
  if (!allow) {
    // Locks nest, so marking and hiding happen on the first. The counter is already 1 when
    // InvalidateRow runs, so its marks wait for the release.
    if (++redrawLocks_ == 1) {
      if (options_ & otoBrowseRow)
        InvalidateRow(activeRow_);
      else
        invalid_.AddCell(activeRow_, activeCol_);
      HideEditorForLock();
    }
    return;
  }
  if (redrawLocks_ == 0) return;
  if (--redrawLocks_ > 0) return;
  // The order matters: scroll bars first, as they can change the client area, then the cells, and
  // the editor last so that it lies over fresh cells. The browse row is marked again because the
  // active row may have moved under the lock.
  if (barsStale_) UpdateScrollBars();
  if (options_ & otoBrowseRow) InvalidateRow(activeRow_);
  RepaintMarked();
  ShowHiddenEditor();
}

void TWidCustomTable::ShowHiddenEditor() {
  if (!(state_ & tsEditorHidden) || !editingCell_) return;
  // Scrolling comes first: CellRect gives an empty rectangle for a cell out of view, and the
  // editor would get no room.
  ScrollIntoView(activeRow_, activeCol_);
  plat::Rect r = Reduced(CellRect(activeRow_, activeCol_), pens_.NormalGrid.Effect());
  TWidTblEditorStyle style = 0;
  DoSizeCellEditor(activeRow_, activeCol_, r, style);
  editorRect_ = r;
  editingCell_->ShowEditor(r);
  state_ = (state_ & ~tsEditorHidden) | tsEditorShown;
  if (focused() || (state_ & tsFocused)) {
    if (plat::Control* ed = editingCell_->EditorWindow()) ed->setFocus();
  }
}

// ---- properties ------------------------------------------------------------------------

void TWidCustomTable::SetActiveRow(int32_t row) {
  int32_t col = activeCol_;
  // Command 0 keeps OnMyActiveCellMoving out of the move. The call may change row and col: if an
  // open edit refuses to end, they come back as the present active cell, and GotoCell is given
  // that.
  DoActiveCellMoving(0, row, col);
  GotoCell(row, col);
}

void TWidCustomTable::SetActiveCol(int32_t col) {
  int32_t row = activeRow_;
  DoActiveCellMoving(0, row, col);
  GotoCell(row, col);
}

void TWidCustomTable::SetColumns(std::unique_ptr<TWidTableColumns> columns) {
  if (!columns) return;
  // The edit must end before the old columns go, while its cell can still be asked to save.
  EndEditAt(activeRow_, activeCol_, false);
  columns_ = std::move(columns);
  columns_->SetOnChange([this](int32_t a, int32_t b, int act) { ColumnsChanged(a, b, act); });
  // view_ was bound to the object just replaced, so it must be bound again before Relayout uses
  // it.
  view_.Bind(*rows_, *columns_);
  selection_.SetColCount(columns_->Count());
  Relayout();
}

void TWidCustomTable::SetRows(std::unique_ptr<TWidTableRows> rows) {
  if (!rows) return;
  EndEditAt(activeRow_, activeCol_, false);
  rows_ = std::move(rows);
  rows_->OnChange = [this](int32_t a, int32_t b, int act) { RowsChanged(a, b, act); };
  view_.Bind(*rows_, *columns_);
  selection_.SetRowCount(rows_->Limit());
  Relayout();
}

void TWidCustomTable::SetLockedCols(int32_t n) {
  // At least one column stays unlocked: with 10 columns n may be 0 to 9.
  if (n < 0 || n >= ColCount() || n == view_.LockedCols) return;
  // Ends before activeCol_ moves out of the locked part, so the save goes to the cell that was
  // edited.
  if (activeCol_ < n) EndEditAt(activeRow_, activeCol_, false);
  RedrawLock lock(*this);
  view_.LockedCols = n;
  if (view_.LeftCol < n) view_.LeftCol = n;
  view_.LeftCol = view_.UsableCol(view_.LeftCol, 0);
  if (activeCol_ < n) activeCol_ = view_.UsableCol(n, 0);
  Relayout();
}

void TWidCustomTable::SetLockedRows(int32_t n) {
  // Held below RowLimit like LockedCols below ColCount: a value at or past
  // the limit would make every paint ask for rows that do not exist.
  if (n < 0 || n >= RowLimit() || n == view_.LockedRows) return;
  if (activeRow_ < n) EndEditAt(activeRow_, activeCol_, false);
  RedrawLock lock(*this);
  view_.LockedRows = n;
  if (view_.TopRow < n) view_.TopRow = n;
  view_.TopRow = view_.UsableRow(view_.TopRow, 0);
  if (activeRow_ < n) activeRow_ = view_.UsableRow(n, 0);
  Relayout();
}

void TWidCustomTable::SetLockedRowsCell(TWidBaseTableCell* cell) {
  if (cell == lockedRowsCell_ || (cell && !cell->CanServe(this))) return;
  if (lockedRowsCell_) lockedRowsCell_->ReleaseUse();
  lockedRowsCell_ = cell;
  // This use is given back when the cell is replaced or the table is destroyed.
  if (cell) cell->AddUse(this);
  InvalidateAll();
}

void TWidCustomTable::SetRowLimit(int32_t n) {
  if (n <= view_.LockedRows || n == RowLimit()) return;
  // The edit ends while its row still exists. With active row 7 and n = 5 it ends at row 7;
  // further down a new active row is sought from row 4.
  if (activeRow_ >= n) EndEditAt(activeRow_, activeCol_, false);
  RedrawLock lock(*this);
  rows_->SetLimit(n);
  selection_.SetRowCount(n);
  if (activeRow_ >= n) activeRow_ = view_.UsableRow(n - 1, 0);
  view_.TopRow = view_.ClampTopRow(view_.TopRow);
  if (selAnchorRow_ >= n) selAnchorRow_ = n - 1;
  Relayout();
}

void TWidCustomTable::SetColCount(int32_t n) {
  if (n <= view_.LockedCols || n == ColCount()) return;
  RedrawLock lock(*this);
  columns_->SetCount(n);
  selection_.SetColCount(n);
  if (activeCol_ >= n) activeCol_ = view_.UsableCol(n - 1, 0);
  view_.LeftCol = view_.ClampLeftCol(view_.LeftCol);
  if (selAnchorCol_ >= n) selAnchorCol_ = n - 1;
  Relayout();
}

void TWidCustomTable::SetColorUnused(plat::Color c) {
  RedrawLock lock(*this);
  colorUnused_ = c;
  invalid_.MarkUnusedArea();
}

void TWidCustomTable::SetAccess(TWidTblAccess a) {
  // The table is the last step of the lookup in ResolveCellAttributes, so a default here would
  // leave the access undecided; it becomes otxNormal.
  if (a == otxDefault) a = otxNormal;
  if (a == access_) return;
  RedrawLock lock(*this);
  // Both the old and the new value count, so this is read before access_ changes. Other changes of
  // access repaint no more than the lock itself marks.
  const bool invisible = a == otxInvisible || access_ == otxInvisible;
  access_ = a;
  if (invisible) InvalidateTable();
}

void TWidCustomTable::SetAdjust(TWidTblAdjust a) {
  if (a == otaDefault) a = otaCenterLeft;
  if (a == adjust_) return;
  adjust_ = a;
  InvalidateTable();
}

void TWidCustomTable::SetOptions(TWidTblOptionSet o) {
  RedrawLock lock(*this);
  // Row browsing and permanent editing exclude resizing and selecting, so conflicting bits are
  // settled before they are stored. The order counts: otoBrowseRow with otoRowSelection and
  // otoAllowRowMoves loses otoRowSelection here, so the later test leaves the row moves in place.
  if (o & (otoBrowseRow | otoAlwaysEditing)) {
    o |= otoNoRowResizing | otoNoColResizing | otoNoSelection;
    o &= ~(otoMouseDragSelect | otoRowSelection | otoColSelection);
  } else if (o & otoNoSelection) {
    o &= ~(otoMouseDragSelect | otoRowSelection | otoColSelection);
  }
  if (o & otoRowSelection) o &= ~otoAllowRowMoves;
  if (o & otoColSelection) o &= ~otoAllowColMoves;
  // Compares with the old options_, so it must come before the assignment; an edit is started when
  // otoAlwaysEditing is switched on, not when it is set again.
  const bool startEditing = (o & otoAlwaysEditing) && !(options_ & otoAlwaysEditing);
  options_ = o;
  if (selection_.HasSelection()) selection_.Clear();
  InvalidateTable();
  if (startEditing && !IsEditing()) Post(*this, kMsgTblStartEdit);
}

void TWidCustomTable::SetScrollBars(TWidScrollBars s) {
  scrollBars_ = s;
  UpdateScrollBars();
}

void TWidCustomTable::setFont(const plat::Font& f) {
  TWidBase::setFont(f);
  RedrawLock lock(*this);
  // The base class has the new font by now, so a cell that asks the table for it gets the new
  // value.
  for (TWidTableCellAncestor* c : Cells()) c->TableColorOrFontChanged();
  InvalidateTable();
}

void TWidCustomTable::setColor(plat::Color c) {
  TWidBase::setColor(c);
  RedrawLock lock(*this);
  for (TWidTableCellAncestor* cell : Cells()) cell->TableColorOrFontChanged();
  InvalidateTable();
}

void TWidCustomTable::setVisible(bool on) {
  TWidBase::setVisible(on);
  if (on) {
    RebuildMaps();
    UpdateScrollBars();
  }
}

void TWidCustomTable::onResize() {
  RedrawLock lock(*this);
  // This build stores the new client size that the clamps work with; the second one follows the
  // clamped positions.
  RebuildMaps();
  view_.TopRow = view_.ClampTopRow(view_.TopRow);
  view_.LeftCol = view_.ClampLeftCol(view_.LeftCol);
  RebuildMaps();
  UpdateScrollBars();
  InvalidateTable();
}

void TWidCustomTable::ScaleBy(int m, int d) {
  if (d == 0 || m == d) return;
  RedrawLock lock(*this);
  for (TWidTableCellAncestor* c : Cells())
    if (auto* cell = dynamic_cast<TWidBaseTableCell*>(c)) cell->ScaleBy(m, d);
  rows_->Rescale(m, d);
  for (int32_t i = 0; i < ColCount(); ++i) {
    TWidTableColumn* c = columns_->Items(i);
    // Rounds to the nearest pixel: width 75 scaled by 120 / 96 is 93.75 and becomes 94.
    c->SetWidth(static_cast<int32_t>(std::lround(static_cast<double>(c->Width()) * m / d)));
  }
  Relayout();
}

// ---- rows and columns changing ----------------------------------------------------------------

void TWidCustomTable::Relayout() {
  const int32_t row = activeRow_, col = activeCol_;
  // The first build refreshes the client size for the clamps; the second, further down, follows
  // the corrected positions. An old position that no longer exists or has no cell has nothing to
  // save to, so its edit is dropped rather than ended.
  RebuildMaps();
  view_.TopRow = view_.ClampTopRow(view_.TopRow);
  view_.LeftCol = view_.ClampLeftCol(view_.LeftCol);
  activeRow_ = view_.UsableRow(activeRow_, 0);
  activeCol_ = view_.UsableCol(activeCol_, 0);
  RebuildMaps();
  // A hidden active cell moved on: its edit ends where it was opened.
  if (activeRow_ != row || activeCol_ != col)
    EndEditAt(row, col, row >= RowLimit() || col >= ColCount() || !CellFor(row, col));
  InvalidateTable();
  UpdateScrollBars();
}

void TWidCustomTable::EndEditAt(int32_t row, int32_t col, bool cellGone) {
  if (!IsEditing() || !editingCell_) return;
  const int32_t activeRow = activeRow_, activeCol = activeCol_;
  // StopCellEditing works on the active cell, so the edited one is put in its place for the call
  // and the real one is restored afterwards, also when the save throws.
  activeRow_ = row;
  activeCol_ = col;
  bool ended = false;
  try {
    ended = !cellGone && StopCellEditing(true);
  } catch (...) {
    activeRow_ = activeRow;
    activeCol_ = activeCol;
    // The edit is given up before the error goes on, so the table is not left editing at a place
    // that has moved.
    DropEdit();
    throw;
  }
  activeRow_ = activeRow;
  activeCol_ = activeCol;
  // If the cell is gone or refuses to end, the edit is dropped without saving, so the caller can
  // go on changing the layout.
  if (!ended) DropEdit();
}

void TWidCustomTable::DropEdit() {
  TWidBaseTableCell* cell = editingCell_;
  if (!IsEditing() || !cell) return;
  // EditorHasFocus reads editingCell_, so it is asked before the pointer is cleared.
  const bool hadFocus = EditorHasFocus();
  // Pointer and state are reset before StopEditing, so a call back into the table finds no open
  // edit and cannot end it twice.
  editingCell_ = nullptr;
  state_ = (state_ & ~(tsEditorHidden | tsEditorShown)) | tsNotEditing;
  invalid_.AddCell(activeRow_, activeCol_);
  cell->StopEditing(false, TCellData());
  if (hadFocus) setFocus();
}

void TWidCustomTable::RowsChanged(int32_t r1, int32_t r2, int action) {
  // Whose storage the edited cell is now, only the caller knows: the edit is dropped.
  if (action == taExchanged && (r1 == activeRow_ || r2 == activeRow_)) DropEdit();
  {
    // The inner block releases this lock before DoRowsChanged, so unless an outer lock is held the
    // handler meets a table that is laid out and unlocked.
    RedrawLock lock(*this);
    // Overrides are kept by row number, so they must shift with the rows before Relayout looks up
    // cells.
    if (action == taInserted) overrides_->InsertRow(r1);
    if (action == taDeleted) overrides_->DeleteRow(r1);
    if (action == taExchanged) overrides_->ExchangeRows(r1, r2);
    Relayout();
  }
  if (action == taOneChanged || action >= taInserted) DoRowsChanged(r1, r2, action);
}

// Deleting a column at or left of the active one drops the edit: with column 5 open, deleting
// column 2 makes the edited column number 4. Deleting column 7 leaves the edit open.
void TWidCustomTable::ColumnsChanged(int32_t c1, int32_t c2, int action) {
  // A column gone or moved under an open edit: whose storage the edited cell
  // is now, only the caller knows, so the edit is dropped.
  if ((action == taDeleted && c1 <= activeCol_) || action == taAllCleared ||
      (action == taExchanged && (c1 == activeCol_ || c2 == activeCol_)))
    DropEdit();
  {
    RedrawLock lock(*this);
    if (action == taInserted) overrides_->InsertCol(c1);
    if (action == taDeleted) overrides_->DeleteCol(c1);
    if (action == taExchanged) overrides_->ExchangeCols(c1, c2);
    selection_.SetColCount(ColCount());
    Relayout();
  }
  if (action == taOneChanged || action >= taInserted) DoColumnsChanged(c1, c2, action);
}

// Cuts the table's links to a cell: as editor, as locked rows cell, as column default, as override
// and in the list of registered cells. The edit is closed by resetting the state, without
// StopEditing, so nothing is saved.
void TWidCustomTable::ForgetCell(TWidBaseTableCell* cell) {
  if (!cell) return;
  if (editingCell_ == cell) {
    editingCell_ = nullptr;
    state_ = (state_ & ~(tsEditorShown | tsEditorHidden)) | tsNotEditing;
  }
  if (lockedRowsCell_ == cell) lockedRowsCell_ = nullptr;
  columns_->ForgetCell(cell);
  overrides_->ForgetCell(cell);
  UnregisterCell(cell);
  InvalidateTable();
}

// Looks from the most to the least specific: an override for this cell, then the shared cell for
// locked rows, then the column's default. The result can be null, and tbDrawRow then fills the
// place with plain colour.
TWidBaseTableCell* TWidCustomTable::CellFor(int32_t row, int32_t col) const {
  if (TWidBaseTableCell* c = overrides_->GetCell(row, col)) return c;
  if (row < view_.LockedRows && lockedRowsCell_) return lockedRowsCell_;
  return columns_->DefaultCell(col);
}

// ---- events ------------------------------------------------------------------------------

void TWidCustomTable::DoActiveCellChanged(int32_t row, int32_t col) {
  if (OnActiveCellChanged) OnActiveCellChanged(*this, row, col);
}

void TWidCustomTable::DoActiveCellMoving(uint16_t command, int32_t& row, int32_t& col) {
  if (OnActiveCellMoving) OnActiveCellMoving(*this, command, row, col);
  // Checked after the handler, which may have turned the move back to the active cell; the edit
  // then stays open. A refusal to end resets row and col to the active cell, and
  // OnMyActiveCellMoving is not called.
  if (IsEditing() && (row != activeRow_ || col != activeCol_)) {
    if (!StopCellEditing(true)) {
      row = activeRow_;
      col = activeCol_;
      return;
    }
  }
  if (command != 0 && OnMyActiveCellMoving) OnMyActiveCellMoving(*this, command, row, col);
}

void TWidCustomTable::DoBeginEdit(int32_t row, int32_t col, bool& allowIt) {
  allowIt = true;
  if (OnBeginEdit) OnBeginEdit(*this, row, col, allowIt);
}

void TWidCustomTable::DoClipboardCopy() {
  if (OnClipboardCopy) OnClipboardCopy(*this);
}
void TWidCustomTable::DoClipboardCut() {
  if (OnClipboardCut) OnClipboardCut(*this);
}
void TWidCustomTable::DoClipboardPaste() {
  if (OnClipboardPaste) OnClipboardPaste(*this);
}

void TWidCustomTable::DoColumnsChanged(int32_t c1, int32_t c2, int action) {
  for (TWidTableCellAncestor* c : Cells())
    if (auto* head = dynamic_cast<TWidTCColHead*>(c)) head->ColumnsChanged(c1, c2, action);
  if (OnColumnsChanged) OnColumnsChanged(*this, c1, c2, action);
}

void TWidCustomTable::DoDoneEdit(int32_t row, int32_t col) {
  if (OnDoneEdit) OnDoneEdit(*this, row, col);
}

void TWidCustomTable::DoEndEdit(TWidTableCellAncestor* cell, int32_t row, int32_t col, bool& allowIt) {
  allowIt = true;
  if (OnEndEdit) OnEndEdit(*this, cell, row, col, allowIt);
}

void TWidCustomTable::DoEnteringColumn(int32_t col) {
  // Repeated calls for the same column report it once, so painting a single column over many rows
  // sends one event at most.
  if (col == lastEnteredCol_) return;
  lastEnteredCol_ = col;
  if (OnEnteringColumn) OnEnteringColumn(*this, col);
}

void TWidCustomTable::DoEnteringRow(int32_t row) {
  if (row == lastEnteredRow_) return;
  lastEnteredRow_ = row;
  if (OnEnteringRow) OnEnteringRow(*this, row);
}

void TWidCustomTable::DoGetCellAttributes(int32_t row, int32_t col, TWidCellAttributes& attr) {
  if (OnGetCellAttributes) OnGetCellAttributes(*this, row, col, attr);
}

void TWidCustomTable::DoGetCellData(int32_t row, int32_t col, int purpose, TCellData& data) {
  // Cleared first, so without a handler, or with one that skips this cell, the caller gets empty
  // data and no leftovers.
  data = {};
  if (OnGetCellData) OnGetCellData(*this, row, col, purpose, data);
}

void TWidCustomTable::DoLeavingColumn(int32_t col) {
  if (OnLeavingColumn) OnLeavingColumn(*this, col);
}
void TWidCustomTable::DoLeavingRow(int32_t row) {
  if (OnLeavingRow) OnLeavingRow(*this, row);
}
void TWidCustomTable::DoLockedCellClick(int32_t row, int32_t col) {
  if (OnLockedCellClick) OnLockedCellClick(*this, row, col);
}

void TWidCustomTable::DoPaintUnusedArea(plat::Canvas& canvas) {
  if (OnPaintUnusedArea) {
    OnPaintUnusedArea(*this);
    return;
  }
  const plat::Rect c = clientRect();
  canvas.brush().color = colorUnused_;
  canvas.brush().style = plat::BrushStyle::Solid;
  const int right = colMap_.End(), bottom = rowMap_.End();
  // The two strips do not overlap: with a client of 300 x 200 and cells ending at 250 and 150, the
  // right one covers 250..300 over the full height and the bottom one 0..250 by 150..200.
  if (right < c.right) canvas.fillRect({right, 0, c.right, c.bottom});
  if (bottom < c.bottom) canvas.fillRect({0, bottom, std::min(right, c.right), c.bottom});
}

void TWidCustomTable::DoRowsChanged(int32_t r1, int32_t r2, int action) {
  if (OnRowsChanged) OnRowsChanged(*this, r1, r2, action);
}

void TWidCustomTable::DoSizeCellEditor(int32_t row, int32_t col, plat::Rect& rect,
                                       TWidTblEditorStyle& style) {
  if (OnSizeCellEditor) OnSizeCellEditor(*this, row, col, rect, style);
}

void TWidCustomTable::DoTopLeftCellChanged(int32_t row, int32_t col) {
  if (OnTopLeftCellChanged) OnTopLeftCellChanged(*this, row, col);
}

void TWidCustomTable::DoTopLeftCellChanging(int32_t& row, int32_t& col) {
  if (OnTopLeftCellChanging) OnTopLeftCellChanging(*this, row, col);
}

void TWidCustomTable::DoUserCommand(uint16_t command) {
  if (OnUserCommand) OnUserCommand(*this, command);
}

// ---- attributes ---------------------------------------------------------------------------

void TWidCustomTable::ResolveCellAttributes(int32_t row, int32_t col, TWidCellAttributes& attr) {
  const TWidTableCells::Record o = overrides_->Get(row, col);
  // A setting is sought in the override, then in what the cell passed in, then in the table.
  attr.access = o.access != otxDefault ? o.access : attr.access != otxDefault ? attr.access : access_;
  attr.adjust = o.adjust != otaDefault ? o.adjust : attr.adjust != otaDefault ? attr.adjust : adjust_;
  if (o.font) attr.font = *o.font;
  const bool hasFocus = state_ & tsFocused;
  const bool active = row == activeRow_ && col == activeCol_;
  const bool locked = row < view_.LockedRows || col < view_.LockedCols;
  // Colours go by rank: active cell, active row when browsing, selection, then override and locked
  // colours. An active cell that is also selected thus shows the active colours.
  if (active && hasFocus) {
    // With otoAlwaysEditing a focused normal cell gets the editing colours even before its editor
    // opens.
    if (!IsEditing() && !((options_ & otoAlwaysEditing) && attr.access == otxNormal)) {
      attr.color = colors_.ActiveFocused;
      attr.textColor = colors_.ActiveFocusedText;
    } else {
      attr.color = colors_.Editing;
      attr.textColor = colors_.EditingText;
    }
  } else if (active) {
    attr.color = colors_.ActiveUnfocused;
    attr.textColor = colors_.ActiveUnfocusedText;
  } else if ((options_ & otoBrowseRow) && row == activeRow_ && !locked) {
    attr.color = hasFocus ? colors_.ActiveFocused : colors_.ActiveUnfocused;
    attr.textColor = hasFocus ? colors_.ActiveFocusedText : colors_.ActiveUnfocusedText;
  } else if (selection_.IsSelected(row, col)) {
    attr.color = colors_.Selected;
    attr.textColor = colors_.SelectedText;
  } else {
    plat::Color bg = o.color;
    if (o.font)
      attr.textColor = o.font->color();
    else if (locked)
      attr.textColor = colors_.LockedText;
    // clNotSet means that the override gave no background; the locked colour or the one passed in
    // is used.
    if (bg == plat::clNotSet) bg = locked ? colors_.Locked : attr.color;
    attr.color = bg;
  }
  // Called last, so a handler sees the finished values and its changes stand.
  DoGetCellAttributes(row, col, attr);
}

// ---- painting ----------------------------------------------------------------------------

void TWidCustomTable::PaintCell(TWidBaseTableCell& cell, plat::Canvas& canvas, const plat::Rect& rect,
                                int32_t row, int32_t col, const TWidCellAttributes& attr, TCellData data) {
  cell.Paint(canvas, rect, row, col, attr, data);
}

void TWidCustomTable::paint(plat::Canvas& canvas, const plat::Rect& clip) {
  if (rowMap_.Empty() || colMap_.Empty()) RebuildMaps();
  painting_ = true;
  // Resets painting_ also when a cell or a handler throws during the paint.
  struct Done {
    bool& f;
    ~Done() { f = false; }
  } done{painting_};
  for (int32_t ri = 0; ri < rowMap_.Count(); ++ri) {
    // Bounds are half-open: a row ending at 50 is skipped when the clip begins at 50. The column
    // test below works the same way.
    if (rowMap_.Start(ri) >= clip.bottom || rowMap_.Start(ri) + rowMap_.Size(ri) <= clip.top) continue;
    int32_t first = -1, last = -1;
    for (int32_t ci = 0; ci < colMap_.Count(); ++ci) {
      if (colMap_.Start(ci) >= clip.right || colMap_.Start(ci) + colMap_.Size(ci) <= clip.left) continue;
      if (first < 0) first = ci;
      last = ci;
    }
    if (first >= 0) tbDrawRow(canvas, ri, first, last);
  }
  if (clip.right > colMap_.End() || clip.bottom > rowMap_.End()) DoPaintUnusedArea(canvas);
  // Drawn after the cells, which would otherwise paint over it.
  DrawActiveFrame(canvas);
  DrawSizingLine();
  if ((state_ & tsSizing) && linePos_ >= 0) {
    canvas.pen().mode = plat::PenMode::Xor;
    canvas.pen().color = plat::clWhite;
    canvas.pen().style = plat::PenStyle::Dot;
    const plat::Rect c = clientRect();
    if (sizingRow_) {
      canvas.moveTo(0, linePos_);
      canvas.lineTo(c.right, linePos_);
    } else {
      canvas.moveTo(linePos_, 0);
      canvas.lineTo(linePos_, c.bottom);
    }
    // Put back so that later drawing on this canvas does not invert.
    canvas.pen().mode = plat::PenMode::Copy;
  }
}

void TWidCustomTable::DrawSizingLine() {}

void TWidCustomTable::tbDrawRow(plat::Canvas& canvas, int32_t rowIndex, int32_t firstColIndex,
                                int32_t lastColIndex) {
  const int32_t row = rowMap_.Number(rowIndex);
  DoEnteringRow(row);
  // Columns run from right to left, so the OnEnteringColumn events come in that order too.
  for (int32_t ci = lastColIndex; ci >= firstColIndex; --ci) {
    const int32_t col = colMap_.Number(ci);
    DoEnteringColumn(col);
    const bool locked = row < view_.LockedRows || col < view_.LockedCols;
    const TWidGridPen& pen = locked ? pens_.LockedGrid : pens_.NormalGrid;
    const plat::Rect full = MapRect(rowIndex, ci);
    const plat::Rect rect = Reduced(full, pen.Effect());
    // A place with an open edit is not painted by its cell object: FillWithoutCell gives it a
    // background, and no data is asked for it here.
    const bool underEditor = IsEditing() && row == activeRow_ && col == activeCol_;
    TWidBaseTableCell* cell = underEditor ? nullptr : CellFor(row, col);
    if (cell) {
      TCellData data;
      DoGetCellData(row, col, dpPaint, data);
      TWidCellAttributes attr;
      attr.font = font();
      cell->ResolveAttributes(row, col, attr);
      PaintCell(*cell, canvas, rect, row, col, attr, data);
    } else {
      TWidCellAttributes attr;
      FillWithoutCell(canvas, rect, row, col, attr);
    }
    DrawGridLines(canvas, full, pen);
  }
}

void TWidCustomTable::FillWithoutCell(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
                                      TWidCellAttributes& attr) {
  // Defaults here leave the decision to the override or the table in ResolveCellAttributes.
  attr.access = otxDefault;
  attr.adjust = otaDefault;
  attr.color = color();
  attr.font = font();
  attr.textColor = font().color();
  ResolveCellAttributes(row, col, attr);
  canvas.brush().color = attr.color;
  canvas.brush().style = plat::BrushStyle::Solid;
  canvas.fillRect(rect);
}

// Takes indexes into the maps, not row and column numbers, and does no range check; CellRect is
// the version for numbers.
plat::Rect TWidCustomTable::MapRect(int32_t ri, int32_t ci) const {
  return {colMap_.Start(ci), rowMap_.Start(ri), colMap_.Start(ci) + colMap_.Size(ci),
          rowMap_.Start(ri) + rowMap_.Size(ri)};
}

void TWidCustomTable::DrawGridLines(plat::Canvas& canvas, const plat::Rect& full, const TWidGridPen& pen) {
  if (pen.Effect() == geNone) return;
  canvas.brush().color = color();
  canvas.pen().width = 1;
  canvas.pen().style = static_cast<plat::PenStyle>(pen.Style());
  const int l = full.left, t = full.top, r = full.right, b = full.bottom;
  if (pen.Effect() == ge3D) {
    // The 3D effect draws the left and top edges in the second colour. The right and bottom follow
    // in the normal one, so the corners they share end up in the normal colour.
    canvas.pen().color = pen.SecondColor();
    canvas.moveTo(l, b - 1);
    canvas.lineTo(l, t);
    canvas.lineTo(r, t);
  }
  canvas.pen().color = pen.NormalColor();
  if (pen.Effect() != geHorizontal) {
    canvas.moveTo(r - 1, t);
    canvas.lineTo(r - 1, b);
  }
  if (pen.Effect() != geVertical) {
    canvas.moveTo(l, b - 1);
    canvas.lineTo(r, b - 1);
  }
}

void TWidCustomTable::DrawActiveFrame(plat::Canvas& canvas) {
  if (IsEditing()) return;
  const TWidGridPen& pen = (state_ & tsFocused) ? pens_.CellWhenFocused : pens_.CellWhenUnfocused;
  if (pen.Effect() == geNone) return;
  const plat::Rect cell = CellRect(activeRow_, activeCol_);
  if (cell.empty()) return;
  plat::Rect r = Reduced(cell, pens_.NormalGrid.Effect());
  // The 3D frame moves in by one pixel on each side: a rectangle from 10 to 60 is framed from 11
  // to 58, as the right edge is exclusive.
  if (pen.Effect() == ge3D) r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  canvas.pen().width = 1;
  canvas.pen().style = static_cast<plat::PenStyle>(pen.Style());
  const TGridEffect e = pen.Effect();
  const int L = r.left, T = r.top, R = r.right - 1, B = r.bottom - 1;
  canvas.pen().color = pen.NormalColor();
  if (e == geVertical || e == geBoth || e == ge3D) {
    canvas.moveTo(R, T);
    canvas.lineTo(R, B + 1);
  }
  if (e == geHorizontal || e == geBoth || e == ge3D) {
    canvas.moveTo(L, B);
    canvas.lineTo(R + 1, B);
  }
  // The right and bottom edges are done in the normal colour by now; left and top switch to the
  // second colour for ge3D, while the other effects keep one colour throughout.
  if (e == ge3D) canvas.pen().color = pen.SecondColor();
  if (e == geVertical || e == geBoth || e == ge3D) {
    canvas.moveTo(L, T);
    canvas.lineTo(L, B + 1);
  }
  if (e == geHorizontal || e == geBoth || e == ge3D) {
    canvas.moveTo(L, T);
    canvas.lineTo(R + 1, T);
  }
}

}  // namespace forms
