// The table's moves, scrolling, keys, mouse, selection driving and in-place
// editing.
#include <algorithm>

#include "forms/widtable.h"
#include "platform/application.h"
#include "platform/form.h"

namespace forms {

namespace {
void Post(plat::Component& target, uint32_t id, intptr_t w = 0, intptr_t l = 0) {
  plat::Application::instance().postMessage(target, plat::Message{id, w, l});
}
// FilterKey uses this to take a key away from an open cell editor, and KeyCommand uses it to pass
// the command to ProcessCommand. A new plain move has to be listed here as well as handled there.
bool IsMoveCommand(uint16_t c) {
  switch (c) {
    case ccUp:
    case ccDown:
    case ccLeft:
    case ccRight:
    case ccHome:
    case ccEnd:
    case ccTopOfPage:
    case ccBotOfPage:
    case ccFirstPage:
    case ccLastPage:
    case ccTopLeftCell:
    case ccBotRightCell:
    case ccNextPage:
    case ccPrevPage:
    case ccPageLeft:
    case ccPageRight:
    case ccWordLeft:
    case ccWordRight:
      return true;
    default:
      return false;
  }
}
// Maps an extending command to the plain move it repeats. KeyCommand uses the result as a
// condition, so ccNone has to be zero for commands that extend nothing.
uint16_t ExtendedBase(uint16_t c) {
  static const std::pair<uint16_t, uint16_t> map[] = {
      {ccExtendUp, ccUp},
      {ccExtendDown, ccDown},
      {ccExtendLeft, ccLeft},
      {ccExtendRight, ccRight},
      {ccExtendHome, ccHome},
      {ccExtendEnd, ccEnd},
      {ccExtendPgUp, ccPrevPage},
      {ccExtendPgDn, ccNextPage},
      {ccExtTopOfPage, ccTopOfPage},
      {ccExtBotOfPage, ccBotOfPage},
      {ccExtFirstPage, ccFirstPage},
      {ccExtLastPage, ccLastPage},
      {ccExtWordLeft, ccWordLeft},
      {ccExtWordRight, ccWordRight},
  };
  for (auto [ext, base] : map)
    if (ext == c) return base;
  return ccNone;
}
}  // namespace

// ---- moving the active cell -------------------------------------------------------------

void TWidCustomTable::MoveActiveCell(int32_t row, int32_t col) {
  // Direction 0 asks the view for a usable cell at the given position, so callers may pass a
  // hidden or out-of-range cell. If that gives the present cell, nothing is repainted and no event
  // fires.
  const int32_t r = view_.UsableRow(row, 0), c = view_.UsableCol(col, 0);
  if (r == activeRow_ && c == activeCol_) return;
  // With no visible rows or columns there is nothing to paint or scroll, so the new position is
  // just stored, without leaving or changed events.
  if (rowMap_.Empty() || colMap_.Empty()) {
    activeRow_ = r;
    activeCol_ = c;
    return;
  }
  {
    // The inner block ends the lock before the scroll bars are updated and the paint is flushed,
    // so OnActiveCellChanged runs with this method's own lock released.
    RedrawLock lock(*this);
    TWidCellArray touched;
    if (r != activeRow_) {
      MarkRowLocked(activeRow_, touched);
      MarkRowLocked(r, touched);
      // The leaving events run while activeRow_ and activeCol_ still hold the old cell. A move
      // from (2,3) to (5,3) calls DoLeavingRow(2) and no DoLeavingColumn.
      DoLeavingRow(activeRow_);
    }
    if (c != activeCol_) {
      MarkColLocked(activeCol_, touched);
      MarkColLocked(c, touched);
      DoLeavingColumn(activeCol_);
    }
    invalid_.DeleteCell(activeRow_, activeCol_);
    touched.AddCell(activeRow_, activeCol_);
    if (options_ & otoBrowseRow) InvalidateRow(activeRow_);
    activeRow_ = r;
    activeCol_ = c;
    invalid_.Merge(touched);
    ScrollIntoView(r, c);
    // In always-editing mode the cell is not marked here, because an editor is about to cover it.
    // If the posted start fails, the kMsgTblStartEdit handler invalidates the cell instead.
    if ((options_ & otoAlwaysEditing) && !(state_ & tsDesigning))
      Post(*this, kMsgTblStartEdit);
    else
      invalid_.AddCell(r, c);
  }
  UpdateScrollBars();
  flushPaint();  // the touched cells are painted before the change is told
  DoActiveCellChanged(activeRow_, activeCol_);
}

// The selection has to change before the active cell does: ExtendSelection reads activeRow_ and
// activeCol_ as the old end of the range when it marks what to repaint.
void TWidCustomTable::GotoCell(int32_t row, int32_t col) {
  if (extend_)
    ExtendSelection(row, col, false);
  else
    CollapseSelection(row, col, false);
  MoveActiveCell(row, col);
}

// The maps are rebuilt first so that the view judges visibility by the present layout. When the
// cell already shows, SetTopLeftCell is not called and OnTopLeftCellChanging stays silent.
void TWidCustomTable::ScrollIntoView(int32_t row, int32_t col) {
  RebuildMaps();
  const int32_t top = view_.TopRowToShow(row), left = view_.LeftColToShow(col);
  if (top != view_.TopRow || left != view_.LeftCol) SetTopLeftCell(top, left);
}

// The position is clamped twice: once so that the handler sees a valid cell, and again because the
// handler gets references and may write anything into them. If the clamped result equals the
// present corner, no changed event follows.
void TWidCustomTable::SetTopLeftCell(int32_t row, int32_t col) {
  int32_t r = view_.ClampTopRow(row), c = view_.ClampLeftCol(col);
  DoTopLeftCellChanging(r, c);
  r = view_.ClampTopRow(r);
  c = view_.ClampLeftCol(c);
  if (r == view_.TopRow && c == view_.LeftCol) return;
  {
    RedrawLock lock(*this);
    view_.TopRow = r;
    view_.LeftCol = c;
    RebuildMaps();
    InvalidateTable();
  }
  UpdateScrollBars();
  DoTopLeftCellChanged(r, c);
}

// The direction is a code, as ScrollMessage passes it: 0 line back, 1 line forward, 2 page back, 3
// page forward. An open editor that may not stop with its value blocks the scroll; asking it does
// not close it.
void TWidCustomTable::ScrollBy(int direction, bool horizontal) {
  if (IsEditing() && editingCell_ && !editingCell_->MayStopEditing(true)) return;
  RebuildMaps();
  if (horizontal)
    SetTopLeftCell(view_.TopRow, view_.ScrolledLeftCol(direction));
  else
    SetTopLeftCell(view_.ScrolledTopRow(direction), view_.LeftCol);
}

// ---- commands ----------------------------------------------------------------------------

void TWidCustomTable::ProcessCommand(uint16_t command) {
  // Without selection an extending key acts as its plain move, because GotoCell then takes the
  // collapsing branch.
  if (options_ & otoNoSelection) extend_ = false;
  RebuildMaps();
  int32_t row = activeRow_, col = activeCol_;
  // Each move is first offered to DoActiveCellMoving, which may redirect it by changing r and c,
  // and GotoCell runs only if the result differs from the active cell. With rowsOnly a change of
  // the column alone does not count as a move.
  auto moveTo = [&](int32_t r, int32_t c, bool rowsOnly = false) {
    DoActiveCellMoving(command, r, c);
    if (rowsOnly ? r != activeRow_ : (r != activeRow_ || c != activeCol_)) GotoCell(r, c);
  };
  switch (command) {
    case ccUp:
      return moveTo(view_.UsableRow(row, -1), col);
    case ccDown: {
      const int32_t target = view_.UsableRow(row, +1);
      const int32_t top = view_.DownScrollTop(row, target);
      // A negative top means that the step needs no special scroll. Otherwise the lock spans both
      // the scroll and the move, so the table is not painted between them; MoveActiveCell takes a
      // further lock inside, which works because locks are counted.
      if (top < 0) return moveTo(target, col);
      RedrawLock lock(*this);
      SetTopLeftCell(top, view_.LeftCol);
      return moveTo(target, col);
    }
    case ccLeft:
      return moveTo(row, view_.UsableCol(col, -1));
    case ccRight: {
      const int32_t target = view_.UsableCol(col, +1);
      const int32_t left = view_.RightScrollLeft(col, target);
      if (left < 0) return moveTo(row, target);
      RedrawLock lock(*this);
      SetTopLeftCell(view_.TopRow, left);
      return moveTo(row, target);
    }
    case ccHome:
      // Locked columns come first, so LockedCols is also the index of the first column after them:
      // with 2 locked columns (0 and 1) the search starts at column 2. The row commands use
      // LockedRows in the same way.
      return moveTo(row, view_.UsableCol(view_.LockedCols, 0));
    case ccEnd:
      return moveTo(row, view_.UsableCol(ColCount() - 1, 0));
    case ccTopOfPage:
      return moveTo(view_.UsableRow(view_.TopRow, 0), col);
    case ccBotOfPage:
      return moveTo(view_.BotOfPageRow(), col);
    case ccFirstPage:
      return moveTo(view_.UsableRow(view_.LockedRows, 0), col, true);
    case ccLastPage:
      return moveTo(view_.UsableRow(RowLimit() - 1, 0), col);
    case ccTopLeftCell:
      return moveTo(view_.UsableRow(view_.LockedRows, 0), view_.UsableCol(view_.LockedCols, 0));
    case ccBotRightCell:
      return moveTo(view_.UsableRow(RowLimit() - 1, 0), view_.UsableCol(ColCount() - 1, 0));
    case ccNextPage:
    case ccPrevPage: {
      // Paging scrolls before it moves, so the editor is asked first; otherwise a refusal would
      // come after the grid had already shifted beneath it.
      if (IsEditing() && editingCell_ && !editingCell_->MayStopEditing(true)) return;
      const TWidTableView::PageMove pm = command == ccNextPage ? view_.NextPage(row) : view_.PrevPage(row);
      // A negative top means there is no page to go to, and the command ends without any event.
      if (pm.top < 0) return;
      RedrawLock lock(*this);
      SetTopLeftCell(pm.top, view_.LeftCol);
      return moveTo(pm.row, col);
    }
    default:
      return;
  }
}

// ---- editing ------------------------------------------------------------------------------

bool TWidCustomTable::StartCellEditing() {
  // Returns true when an editor is open at the end, including one that was open before the call. A
  // veto from OnBeginEdit, a missing cell component, an access other than otxNormal or a cell
  // without an editor window gives false.
  if (IsEditing()) return true;
  bool allow = true;
  DoBeginEdit(activeRow_, activeCol_, allow);
  if (!allow) return false;
  RedrawLock lock(*this);
  ScrollIntoView(activeRow_, activeCol_);
  TWidBaseTableCell* cell = CellFor(activeRow_, activeCol_);
  if (!cell) return false;
  TWidCellAttributes attr;
  attr.font = font();
  // The table's font is only the starting value; the cell then resolves the attributes for this
  // position. Access is checked on the resolved result, so a single cell can be barred from
  // editing by its attributes.
  cell->ResolveAttributes(activeRow_, activeCol_, attr);
  if (attr.access != otxNormal) return false;
  plat::Rect rect = CellRect(activeRow_, activeCol_);
  // The editor must leave the grid lines visible, so the rectangle shrinks by the pen's inset.
  // With right = 1 and all = 0, a cell from x 10 to 60 gives an editor from 10 to 59.
  // OnSizeCellEditor may then change this rectangle.
  const TWidRectInset in = GridEffectInset(pens_.NormalGrid.Effect());
  rect.right -= in.right + in.all;
  rect.bottom -= in.bottom + in.all;
  rect.left += in.all;
  rect.top += in.all;
  TWidTblEditorStyle style = 0;
  DoSizeCellEditor(activeRow_, activeCol_, rect, style);
  DoEnteringColumn(activeCol_);
  DoEnteringRow(activeRow_);
  TCellData data;
  DoGetCellData(activeRow_, activeCol_, dpStartEdit, data);
  // The state changes before the cell creates its editor, so IsEditing() is already true for
  // anything that calls back during StartEditing. Both failure paths below must therefore undo it
  // through notEditing.
  state_ = (state_ & ~tsNotEditing) | tsEditorHidden;
  editingCell_ = cell;
  // The editing colours are set after the attributes were resolved, so they replace whatever
  // colours the cell or a handler chose for painting.
  attr.color = colors_.Editing;
  attr.textColor = colors_.EditingText;
  auto notEditing = [this] {
    state_ = (state_ & ~(tsEditorHidden | tsEditorShown)) | tsNotEditing;
    editingCell_ = nullptr;
  };
  try {
    cell->StartEditing(activeRow_, activeCol_, rect, attr, style, data);
  } catch (...) {
    notEditing();
    throw;
  }
  if (!cell->EditorWindow()) {
    notEditing();
    return false;
  }
  return true;
}

// Returns true when no editor remains, also when none was open. False means that the cell or
// OnEndEdit refused and the editor is still open, so callers must give up what they were about to
// do.
bool TWidCustomTable::StopCellEditing(bool saveValue) {
  if (!IsEditing() || !editingCell_) return true;
  TWidBaseTableCell* cell = editingCell_;
  if (!cell->MayStopEditing(saveValue)) return false;
  bool allow = true;
  DoEndEdit(cell, activeRow_, activeCol_, allow);
  if (!allow) return false;
  // The focus has to be read now, since the editor window may lose it or go away once the cell
  // stops editing.
  const bool hadFocus = EditorHasFocus() || focused();
  {
    RedrawLock lock(*this);
    DoEnteringColumn(activeCol_);
    DoEnteringRow(activeRow_);
    TCellData data;
    // The storage is requested with dpSave even when saveValue is false; it is the cell that gets
    // the flag and decides whether to write.
    DoGetCellData(activeRow_, activeCol_, dpSave, data);
    invalid_.AddCell(activeRow_, activeCol_);
    // The editing state is cleared before the cell closes its editor. A nested call to
    // StopCellEditing then returns at once, and the setFocus below lets onEnter keep the focus in
    // the table instead of forwarding it to the old editor.
    editingCell_ = nullptr;
    state_ = (state_ & ~(tsEditorHidden | tsEditorShown)) | tsNotEditing;
    cell->StopEditing(saveValue, data);
    DoDoneEdit(activeRow_, activeCol_);
    if (!(options_ & otoAlwaysEditing)) invalid_.AddCell(activeRow_, activeCol_);
    if (hadFocus)
      setFocus();
    else
      state_ = (state_ & ~tsFocused) | tsUnfocused;
  }
  return true;
}

// Writes the editor's value to the caller's storage and leaves the editor open. It raises neither
// OnEndEdit nor OnDoneEdit, and does nothing when the cell may not stop with its present value.
void TWidCustomTable::SaveEditedCell() {
  if (!IsEditing() || !editingCell_ || !editingCell_->MayStopEditing(true)) return;
  DoEnteringColumn(activeCol_);
  DoEnteringRow(activeRow_);
  TCellData data;
  DoGetCellData(activeRow_, activeCol_, dpSave, data);
  editingCell_->SaveEditedData(data);
}

// Decides who gets a key that was pressed in a cell editor: the table as a key, the table as a
// move, or the editor itself. Tab and Enter go to the table only under the same options that make
// KeyCommand turn them into moves, so the two methods have to agree.
int TWidCustomTable::FilterKey(const plat::KeyEvent& e) {
  TWidController* ctl = Controller();
  const uint16_t cmd = ctl ? ctl->EntryCommands.TranslateKey(e.vk, e.shift) : kNoCommand;
  if (cmd == ccTableEdit) return kfTableKey;
  if (IsMoveCommand(cmd)) return kfTableMove;
  if (e.vk == plat::VK_ESCAPE) return kfTableKey;
  if (e.vk == plat::VK_TAB && (options_ & otoTabToArrow)) return kfTableKey;
  if (e.vk == plat::VK_RETURN && (options_ & otoEnterToArrow)) return kfTableKey;
  return kfEditorKeeps;
}

// ---- keys ---------------------------------------------------------------------------------

plat::DialogCodes TWidCustomTable::dialogCodes() const {
  plat::DialogCodes c = plat::kWantArrows | plat::kWantChars;
  // Tab and Enter are claimed only when they move the active cell; otherwise they are not
  // requested here and the form can use them for its own navigation.
  if (options_ & otoTabToArrow) c |= plat::kWantTab;
  if (options_ & otoEnterToArrow) c |= plat::kWantAllKeys;
  return c;
}

void TWidCustomTable::onKeyDown(plat::KeyEvent& e) {
  if (OnKeyDown) OnKeyDown(*this, e);
  // A handler can swallow the key by setting vk to zero.
  if (e.vk == 0) return;
  KeyCommand(e);
}

void TWidCustomTable::KeyCommand(plat::KeyEvent& e) {
  uint16_t cmd = ccNone;
  const plat::ShiftState mods = e.shift & (plat::kShift | plat::kCtrl | plat::kAlt);
  if ((options_ & otoTabToArrow) && e.vk == plat::VK_TAB) {
    // Tab goes right and Shift+Tab goes left. With Ctrl or Alt held the key gives ccNone, and it
    // is not looked up in the command tables.
    cmd = mods == 0 ? ccRight : mods == plat::kShift ? ccLeft : ccNone;
  } else if ((options_ & otoEnterToArrow) && e.vk == plat::VK_RETURN) {
    cmd = mods == 0 ? ccRight : ccNone;
  } else if (TWidController* ctl = Controller()) {
    cmd = ctl->EntryCommands.TranslateKey(e.vk, e.shift);
  } else {
    cmd = kNoCommand;
  }
  if (!IsEditing()) {
    // Typing needs a command in the range 76 to 255, one of the listed key codes and neither Ctrl
    // nor Alt. Shift is allowed, so a shifted key in range still opens the editor, while the same
    // key with Ctrl goes on to the command handling below.
    const bool typing = cmd >= 76 && cmd <= 255 &&
                        (e.vk == plat::VK_SPACE || (e.vk >= 0x30 && e.vk <= 0x6F) || e.vk >= 0xBA) &&
                        !(mods & (plat::kCtrl | plat::kAlt));
    if (cmd == ccTableEdit || typing) {
      // The start is posted before the key, so the editor exists by the time the key is replayed.
      // Until then replayKeyPending_ makes onChar collect the characters, and the old ones are
      // cleared so that none from an earlier key get in.
      Post(*this, kMsgTblStartEdit);
      if (cmd != ccTableEdit) {
        Post(*this, kMsgTblReplayKey, e.vk, e.shift);
        replayKeyPending_ = true;
        replayChars_.clear();
      }
      return;
    }
  } else if (!(options_ & otoAlwaysEditing) && (cmd == ccTableEdit || e.vk == plat::VK_ESCAPE)) {
    // Escape drops the value and the edit command saves it. If the editor refuses to close, the
    // key ends here and handled is not set.
    if (!StopCellEditing(e.vk != plat::VK_ESCAPE)) return;
    e.handled = true;
  }
  // The flag lasts for one key only: after an extending move, a plain arrow key collapses the
  // selection again.
  extend_ = false;
  if (IsMoveCommand(cmd)) {
    ProcessCommand(cmd);
    e.handled = true;
  } else if (const uint16_t base = ExtendedBase(cmd)) {
    extend_ = true;
    ProcessCommand(base);
    e.handled = true;
  } else if (cmd == ccCopy) {
    DoClipboardCopy();
  } else if (cmd == ccCut) {
    DoClipboardCut();
  } else if (cmd == ccPaste) {
    DoClipboardPaste();
  } else if (cmd >= ccUserFirst) {
    DoUserCommand(cmd);
  }
}

void TWidCustomTable::onChar(plat::CharEvent& e) {
  // The character of a key that opens the editor travels with the replayed
  // key into the new editor.
  if (replayKeyPending_) {
    replayChars_.push_back(e.ch);
    e.handled = true;
  }
}

// ---- mouse ---------------------------------------------------------------------------------

void TWidCustomTable::HitTest(plat::Point p, int& kind, int32_t& row, int32_t& col) const {
  // Kind 0 is a data cell, 1 a locked heading cell and 2 a point outside the cells. For kind 2 one
  // of the two numbers may still be valid: right of the last column in row 4 gives row 4 and col
  // -1.
  const int32_t ri = rowMap_.IndexAt(p.y), ci = colMap_.IndexAt(p.x);
  row = ri >= 0 ? rowMap_.Number(ri) : -1;
  col = ci >= 0 ? colMap_.Number(ci) : -1;
  if (row < 0 || col < 0)
    kind = 2;
  else if (row < view_.LockedRows || col < view_.LockedCols)
    kind = 1;
  else
    kind = 0;
}

// Rows are sized only from within the locked columns, so without any there is no border to grab.
// The grab zone is three pixels, both ends included: a row starting at 20 with height 18 ends at
// 38 and is hit from y 36 to 38. On false the row argument is left unset.
bool TWidCustomTable::OnRowBorder(plat::Point p, int32_t& row) const {
  if (options_ & otoNoRowResizing) return false;
  const int32_t ci = colMap_.IndexAt(p.x);
  if (ci < 0 || colMap_.Number(ci) >= view_.LockedCols) return false;
  for (int32_t i = 0; i < rowMap_.Count(); ++i) {
    const int32_t end = rowMap_.Start(i) + rowMap_.Size(i);
    if (p.y >= end - 2 && p.y <= end) {
      row = rowMap_.Number(i);
      return true;
    }
  }
  return false;
}

// The same test across the other axis: a column border can be grabbed only within the locked rows.
bool TWidCustomTable::OnColBorder(plat::Point p, int32_t& col) const {
  if (options_ & otoNoColResizing) return false;
  const int32_t ri = rowMap_.IndexAt(p.y);
  if (ri < 0 || rowMap_.Number(ri) >= view_.LockedRows) return false;
  for (int32_t i = 0; i < colMap_.Count(); ++i) {
    const int32_t end = colMap_.Start(i) + colMap_.Size(i);
    if (p.x >= end - 2 && p.x <= end) {
      col = colMap_.Number(i);
      return true;
    }
  }
  return false;
}

void TWidCustomTable::CollapseSelection(int32_t row, int32_t col, bool keep) {
  // The cells selected so far are marked while the selection still knows them, since StartAt may
  // drop them and they then need repainting.
  if (!keep) MarkSelectedVisible();
  selAnchorCol_ = std::clamp(selAnchorCol_, view_.LockedCols, ColCount() - 1);
  selAnchorRow_ = std::clamp(selAnchorRow_, view_.LockedRows, RowLimit() - 1);
  // This must be read before StartAt changes the selection. With keep set, as in a Ctrl click,
  // starting on an unselected cell makes selecting_ true and starting on a selected one makes it
  // false; ExtendSelection passes that mode on to the rest of the drag.
  const bool wasSelected = selection_.IsSelected(row, col);
  selection_.StartAt(row, col, keep);
  selAnchorRow_ = row;
  selAnchorCol_ = col;
  if (keep) selecting_ = !wasSelected;
}

// Call this before the active cell moves: anchor to active cell is taken as the old range. With
// anchor (2,2), active cell (4,2) and target (3,2), rows 2 to 4 are marked first and rows 2 to 3
// afterwards, so row 4, which drops out, is repainted too. The keep argument only decides whether
// the other selected cells are marked as well.
void TWidCustomTable::ExtendSelection(int32_t row, int32_t col, bool keep) {
  if (options_ & otoNoSelection) return;
  const bool mode = selecting_ || extend_;
  const int32_t ar = selection_.AnchorRow(), ac = selection_.AnchorCol();
  MarkRect(ar, ac, activeRow_, activeCol_);
  if (!keep) MarkSelectedVisible();
  selection_.ExtendTo(row, col, mode);
  MarkRect(ar, ac, row, col);
}

// The corners may come in any order. Only cells in the visible maps are marked, so a range over
// thousands of rows costs no more than a screenful. Without a redraw lock the marked cells are
// repainted at once.
void TWidCustomTable::MarkRect(int32_t r1, int32_t c1, int32_t r2, int32_t c2) {
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  for (int32_t ri = 0; ri < rowMap_.Count(); ++ri) {
    const int32_t r = rowMap_.Number(ri);
    if (r < r1 || r > r2) continue;
    for (int32_t ci = 0; ci < colMap_.Count(); ++ci) {
      const int32_t c = colMap_.Number(ci);
      if (c >= c1 && c <= c2) invalid_.AddCell(r, c);
    }
  }
  if (redrawLocks_ == 0) RepaintMarked();
}

// Only collects the cells; the repaint is left to the caller, through a lock or a later MarkRect.
void TWidCustomTable::MarkSelectedVisible() {
  if (!selection_.HasSelection()) return;
  for (int32_t ri = 0; ri < rowMap_.Count(); ++ri)
    for (int32_t ci = 0; ci < colMap_.Count(); ++ci)
      if (selection_.IsSelected(rowMap_.Number(ri), colMap_.Number(ci)))
        invalid_.AddCell(rowMap_.Number(ri), colMap_.Number(ci));
}

void TWidCustomTable::onMouseDown(plat::MouseEvent& e) {
  if (OnMouseDown) OnMouseDown(*this, e);
  if (e.button != plat::MouseButton::Left) return;
  if (!(state_ & tsFocused) && !focused()) {
    RedrawLock lock(*this);
    setFocus();
    // The click that brings the focus opens no editor, but the cell clicked
    // is where the user means to type: it becomes the active one.
    MoveToClickedCell(e.pos);
    return;
  }
  RebuildMaps();
  int32_t border = -1;
  // Borders are tested before cells because the grab zone overlaps the cells on both sides of it.
  if (OnRowBorder(e.pos, border) || OnColBorder(e.pos, border)) {
    int32_t tmp;
    // The axis is determined again, as the condition above does not tell which test matched. Where
    // both borders meet in the locked corner, the row wins, in line with the order of that
    // condition.
    sizingRow_ = OnRowBorder(e.pos, tmp);
    sizeIndex_ = border;
    state_ |= tsSizing;
    linePos_ = sizingRow_ ? e.pos.y : e.pos.x;
    captureMouse();
    invalidate();
    return;
  }
  int kind;
  int32_t row, col;
  HitTest(e.pos, kind, row, col);
  const bool shift = e.shift & plat::kShift, ctrl = e.shift & plat::kCtrl;
  // When column moves are allowed, a press on a column heading starts a drag and returns, so it
  // neither selects the column nor raises OnLockedCellClick. Row headings below work the same way
  // with otoAllowRowMoves.
  if (kind == 1 && row >= 0 && row < view_.LockedRows && col >= view_.LockedCols &&
      (options_ & otoAllowColMoves)) {
    state_ |= tsMoving;
    movingRow_ = false;
    moveFrom_ = moveTo_ = col;
    captureMouse();
    return;
  }
  if (kind == 1 && col >= 0 && col < view_.LockedCols && row >= view_.LockedRows &&
      (options_ & otoAllowRowMoves)) {
    state_ |= tsMoving;
    movingRow_ = true;
    moveFrom_ = moveTo_ = row;
    captureMouse();
    return;
  }
  const bool selectionMode = !(options_ & otoNoSelection);
  if (kind == 0) {
    RedrawLock lock(*this);
    int32_t r = row, c = col;
    // Command 0 tells the handler that the move comes from the mouse and not from a key command.
    DoActiveCellMoving(0, r, c);
    const bool onActive = r == activeRow_ && c == activeCol_;
    // A plain click on the cell that is already active opens its editor. The click is posted after
    // the start, in table coordinates, so that the editor can react to the place that was clicked.
    if (!shift && !ctrl && onActive && !IsEditing() && (selectionMode || !(options_ & otoAlwaysEditing))) {
      Post(*this, kMsgTblStartEdit);
      Post(*this, kMsgTblReplayClick, e.pos.x, e.pos.y);
    }
    if (selectionMode) {
      if (!shift) {
        CollapseSelection(r, c, ctrl);
      } else {
        if (!ctrl) selecting_ = true;
        ExtendSelection(r, c, ctrl);
      }
      if (options_ & otoMouseDragSelect) {
        state_ |= tsMouseSelecting;
        // Ctrl is remembered from the press, because onMouseMove must keep the mode that
        // CollapseSelection chose even if the key is let go during the drag.
        dragCtrl_ = ctrl;
        if (!ctrl) selecting_ = true;
        captureMouse();
      }
    }
    MoveActiveCell(r, c);
    return;
  }
  if (kind == 1) {
    if (!selectionMode) {
      if (!IsEditing()) DoLockedCellClick(row, col);
      return;
    }
    if (IsEditing() && !StopCellEditing(true)) return;
    RedrawLock lock(*this);
    // A heading click selects data cells only. With one locked row, one locked column and 5
    // columns, a click on (3,0) selects (3,1) to (3,4). The corner selects everything, but only
    // when both row and column selection are on.
    const bool rowSel = (options_ & otoRowSelection) && row >= view_.LockedRows && col < view_.LockedCols;
    const bool colSel = (options_ & otoColSelection) && col >= view_.LockedCols && row < view_.LockedRows;
    const bool all = (options_ & otoRowSelection) && (options_ & otoColSelection) && row < view_.LockedRows &&
                     col < view_.LockedCols;
    if (rowSel) selection_.SelectRange(row, view_.LockedCols, row, ColCount() - 1);
    if (colSel) selection_.SelectRange(view_.LockedRows, col, RowLimit() - 1, col);
    if (all) selection_.SelectAll();
    if (rowSel || colSel || all) InvalidateTable();
    return;
  }
  // The unused area.
  if (IsEditing() && !StopCellEditing(true)) return;
  if (row < 0) row = view_.UsableRow(RowLimit() - 1, -1 * 0);
  if (col < 0) col = view_.UsableCol(ColCount() - 1, 0);
  RedrawLock lock(*this);
  if (selectionMode) CollapseSelection(row, col, false);
  MoveActiveCell(row, col);
}

void TWidCustomTable::MoveToClickedCell(plat::Point at) {
  RebuildMaps();
  int kind;
  int32_t row, col;
  HitTest(at, kind, row, col);
  // Headings and the unused area leave the active cell where it is, so such a click only brings
  // the focus.
  if (kind != 0) return;
  DoActiveCellMoving(0, row, col);  // an editor that refuses to close keeps the cell
  if (!(options_ & otoNoSelection)) CollapseSelection(row, col, false);
  MoveActiveCell(row, col);
}

void TWidCustomTable::onMouseMove(plat::MouseEvent& e) {
  if (state_ & tsSizing) {
    const plat::Rect cell =
        sizingRow_ ? plat::Rect{0, rowMap_.Start(std::max(rowMap_.IndexOf(sizeIndex_), 0)), 0, 0}
                   : plat::Rect{colMap_.Start(std::max(colMap_.IndexOf(sizeIndex_), 0)), 0, 0, 0};
    const int start = sizingRow_ ? cell.top : cell.left;
    // The line stays at least 6 pixels past the start of the row or column: with a start of 100
    // and the pointer at 90 it stands at 106. The size itself changes only in onMouseUp, which
    // applies the same minimum.
    linePos_ = std::max(sizingRow_ ? e.pos.y : e.pos.x, start + 6);
    invalidate();
    return;
  }
  if (state_ & tsMoving) {
    int kind;
    int32_t row, col;
    HitTest(e.pos, kind, row, col);
    // The target changes only over rows or columns that can be moved. Over a heading, or outside
    // the cells where the number is -1, the last valid target stays.
    if (movingRow_ && row >= view_.LockedRows) moveTo_ = row;
    if (!movingRow_ && col >= view_.LockedCols) moveTo_ = col;
    return;
  }
  if (!(state_ & tsMouseSelecting)) {
    int32_t b;
    if (OnRowBorder(e.pos, b))
      setCursorShape(plat::CursorShape::SizeNS);
    else if (OnColBorder(e.pos, b))
      setCursorShape(plat::CursorShape::SizeWE);
    else
      setCursorShape(plat::CursorShape::Default);
    return;
  }
  int kind;
  int32_t row, col;
  HitTest(e.pos, kind, row, col);
  // A pointer past the cells stands for the last usable row or column, and one over a heading for
  // the first scrolled one. The drag is thus turned into a data cell, which MoveActiveCell then
  // scrolls into view.
  if (e.pos.y >= rowMap_.End() || row < 0) row = view_.UsableRow(RowLimit() - 1, 0);
  if (e.pos.x >= colMap_.End() || col < 0) col = view_.UsableCol(ColCount() - 1, 0);
  if (row < view_.LockedRows) row = view_.UsableRow(view_.TopRow, 0);
  if (col < view_.LockedCols) col = view_.UsableCol(view_.LeftCol, 0);
  DoActiveCellMoving(0, row, col);
  if (row == activeRow_ && col == activeCol_) return;
  RedrawLock lock(*this);
  // Ctrl held at the press counts for the whole drag.
  if (!(e.shift & plat::kCtrl) && !dragCtrl_) selecting_ = true;
  ExtendSelection(row, col, true);
  MoveActiveCell(row, col);
}

void TWidCustomTable::onMouseUp(plat::MouseEvent& e) {
  if (state_ & tsMouseSelecting) {
    state_ &= ~tsMouseSelecting;
    releaseMouse();
  }
  if (state_ & tsSizing) {
    state_ &= ~tsSizing;
    releaseMouse();
    const int32_t idx = sizingRow_ ? rowMap_.IndexOf(sizeIndex_) : colMap_.IndexOf(sizeIndex_);
    // The index is negative when the row or column being sized is no longer visible; its start is
    // then unknown and the size stays as it was.
    if (idx >= 0) {
      const int start = sizingRow_ ? rowMap_.Start(idx) : colMap_.Start(idx);
      const int size = std::max(linePos_ - start, 6);
      RedrawLock lock(*this);
      if (sizingRow_)
        rows_->SetHeight(sizeIndex_, size);
      else
        columns_->Items(sizeIndex_)->SetWidth(size);
      InvalidateTable();
    }
    linePos_ = -1;
    invalidate();
  }
  if (state_ & tsMoving) {
    state_ &= ~tsMoving;
    releaseMouse();
    if (moveFrom_ != moveTo_) {
      // The edit is ended before anything is renumbered, while the active row and column still
      // name the cell it was opened on.
      EndEditAt(activeRow_, activeCol_, false);
      RedrawLock lock(*this);
      const int step = moveTo_ > moveFrom_ ? 1 : -1;
      // The move is made of exchanges between neighbours, which keeps the order of the others.
      // From 2 to 5 it swaps 2 with 3, 3 with 4 and 4 with 5: the old 2 lands at 5, and the old 3,
      // 4 and 5 become 2, 3 and 4.
      for (int32_t i = moveFrom_; i != moveTo_; i += step) {
        if (movingRow_)
          rows_->Exchange(i, i + step);
        else
          columns_->Exchange(i, i + step);
      }
      int32_t& active = movingRow_ ? activeRow_ : activeCol_;
      if (active == moveFrom_)
        active = moveTo_;
      else if (active == moveTo_)
        active = moveTo_ - step;
      InvalidateTable();
    }
  }
}

void TWidCustomTable::onDblClick(plat::MouseEvent& e) {
  if (OnDblClick) OnDblClick(*this);
  if (IsEditing()) return;
  Post(*this, kMsgTblStartEdit);
  Post(*this, kMsgTblReplayClick, e.pos.x, e.pos.y);
}

void TWidCustomTable::cancelMode() {
  extend_ = false;
  if (state_ & tsMouseSelecting) {
    state_ &= ~tsMouseSelecting;
    releaseMouse();
  }
}

// ---- scroll bars -----------------------------------------------------------------------------

void TWidCustomTable::onVScroll(plat::ScrollCode code, int pos) {
  ScrollMessage(code, pos, false);
}

void TWidCustomTable::onHScroll(plat::ScrollCode code, int pos) {
  ScrollMessage(code, pos, true);
}

void TWidCustomTable::ScrollMessage(plat::ScrollCode code, int pos, bool horizontal) {
  // Without otoThumbTrack the grid stays still while the thumb is dragged and scrolls when
  // ThumbPosition arrives.
  if (code == plat::ScrollCode::EndScroll ||
      (code == plat::ScrollCode::ThumbTrack && !(options_ & otoThumbTrack)))
    return;
  if (!(state_ & tsFocused)) setFocus();
  if (IsEditing() && editingCell_ && !editingCell_->MayStopEditing(true)) return;
  switch (code) {
    case plat::ScrollCode::LineUp:
      return ScrollBy(0, horizontal);
    case plat::ScrollCode::LineDown:
      return ScrollBy(1, horizontal);
    case plat::ScrollCode::PageUp:
      return ScrollBy(2, horizontal);
    case plat::ScrollCode::PageDown:
      return ScrollBy(3, horizontal);
    case plat::ScrollCode::ThumbPosition:
    case plat::ScrollCode::ThumbTrack:
      RebuildMaps();
      if (horizontal) return SetTopLeftCell(view_.TopRow, view_.LeftColForThumb(pos));
      return SetTopLeftCell(view_.TopRowForThumb(pos), view_.LeftCol);
    default:
      return;
  }
}

// ---- focus -------------------------------------------------------------------------------------

void TWidCustomTable::onEnter(plat::Control* from) {
  TWidBase::onEnter(from);
  // focusInside_ covers the table together with its editors. It is also set by kMsgEditorGotFocus,
  // so FocusEnteredWhole runs once however the focus came in, and not again when it passes between
  // table and editor.
  if (!focusInside_) {
    focusInside_ = true;
    FocusEnteredWhole();
  }
  // A shown editor stands in for the table: the focus goes on to it and the table's own focused
  // state is not touched.
  if (state_ & tsEditorShown) {
    if (plat::Control* ed = editingCell_ ? editingCell_->EditorWindow() : nullptr) ed->setFocus();
    return;
  }
  if (!(state_ & tsFocused)) {
    RedrawLock lock(*this);
    state_ = (state_ & ~tsUnfocused) | tsFocused;
  }
}

void TWidCustomTable::onExit(plat::Control* to) {
  TWidBase::onExit(to);
  // While an editor is open the focused state is kept, since the focus may merely be going to that
  // editor.
  if (!(state_ & (tsEditorShown | tsEditorHidden))) {
    RedrawLock lock(*this);
    state_ = (state_ & ~tsFocused) | tsUnfocused;
  }
  // The focus has left the whole only if it goes to no control or to one that is neither the table
  // nor inside it.
  if (focusInside_ && !(to && (to == this || contains(to)))) {
    focusInside_ = false;
    FocusLeftWhole();
  }
}

// ---- messages -----------------------------------------------------------------------------------

void TWidCustomTable::onMessage(plat::Message& m) {
  TWidBase::onMessage(m);
  switch (m.id) {
    case kMsgTblOptions:
      m.result = options_;
      break;
    case kMsgTblColor:
      m.result = static_cast<intptr_t>(color().value);
      break;
    case kMsgTblLockedCols:
      m.result = view_.LockedCols;
      break;
    case kMsgTblLockedRows:
      m.result = view_.LockedRows;
      break;
    case kMsgTblActiveCol:
      m.result = activeCol_;
      break;
    case kMsgTblActiveRow:
      m.result = activeRow_;
      break;
    case kMsgTblForgetCell:
      if (auto* c = dynamic_cast<TWidBaseTableCell*>(m.lCtl.get())) ForgetCell(c);
      m.result = 0;
      break;
    case kMsgTblStartEdit:
      // On a refusal the active cell has to be painted after all, because MoveActiveCell left it
      // unmarked in always-editing mode.
      if (!StartCellEditing()) InvalidateCell(activeRow_, activeCol_);
      m.result = 1;
      break;
    case kMsgTblReplayClick:
      if (IsEditing() && (state_ & tsEditorShown) && editingCell_)
        if (plat::Control* ed = editingCell_->EditorWindow()) {
          ed->setFocus();
          // The message carries table coordinates and the editor expects its own: a click at x 130
          // on an editor whose left is 100 arrives as 30.
          const plat::Point p{static_cast<int>(m.w) - ed->left(), static_cast<int>(m.l) - ed->top()};
          plat::MouseEvent me;
          me.pos = p;
          me.leftDown = true;
          ed->onMouseDown(me);
          ed->onMouseUp(me);
        }
      m.result = 1;
      break;
    case kMsgTblReplayKey: {
      // The characters are taken and the flag is reset before the editor is looked for. If no
      // editor opened, onChar would otherwise go on swallowing everything typed.
      const std::string chars = std::move(replayChars_);
      replayChars_.clear();
      replayKeyPending_ = false;
      if (IsEditing() && editingCell_)
        if (plat::Control* ed = editingCell_->EditorWindow()) {
          ed->setFocus();
          // The text is selected before the key is replayed, so in a text editor the typed
          // character replaces the old value.
          editingCell_->SelectEditorText();
          plat::KeyEvent ke;
          ke.vk = static_cast<uint16_t>(m.w);
          ke.shift = static_cast<plat::ShiftState>(m.l);
          ed->onKeyDown(ke);
          // An editor that handles the key itself does not get the characters as well.
          if (!ke.handled)
            for (char ch : chars) {
              plat::CharEvent ce{ch, 0, false};
              ed->onChar(ce);
            }
        }
      m.result = 1;
      break;
    }
    case kMsgTblKeyDown: {
      plat::KeyEvent ke;
      ke.vk = static_cast<uint16_t>(m.w);
      ke.shift = static_cast<plat::ShiftState>(m.l);
      // A key posted by a cell editor takes the same path as one pressed in the table, including
      // the OnKeyDown handler.
      onKeyDown(ke);
      break;
    }
    case kMsgTblResolveNames: {
      RedrawLock lock(*this);
      ResolveCellNames();
      m.result = 0;
      break;
    }
    case kMsgEditorGotFocus:
      if (!focusInside_) {
        focusInside_ = true;
        FocusEnteredWhole();
      }
      break;
    case kMsgEditorLostFocus: {
      plat::Control* to = dynamic_cast<plat::Control*>(m.wCtl.get());
      // When the message names no control that gains the focus, the application is asked who has
      // it now.
      if (!to) to = plat::Application::instance().focusedControl();
      if (focusInside_ && !(to && (to == this || contains(to)))) {
        focusInside_ = false;
        FocusLeftWhole();
      }
      break;
    }
    default:
      break;
  }
}

// ---- cell names --------------------------------------------------------------------------------------

namespace {
// A stored name's form part matches a form of that name (or class) or a
// numbered copy "name_n" of it.
bool FormPartMatches(const std::string& part, const plat::Form& form) {
  // What follows the last underscore is not checked: the part "Main" matches a form "Main_2" and
  // also "Main_Extra", but not "Main_a_1", whose shortened name is "Main_a".
  for (const std::string& n : {form.name(), form.className()}) {
    if (n.empty()) continue;
    if (part == n) return true;
    const auto us = n.rfind('_');
    if (us != std::string::npos && part == n.substr(0, us)) return true;
  }
  return false;
}
}  // namespace

// The name is split at its first dot. A name without a form part is looked for on the own form
// only; with one, the own form still goes first if it matches, and the other forms follow unless
// ownFormOnly is set.
plat::Component* TWidCustomTable::FindCellComponent(const std::string& stored, bool ownFormOnly) const {
  const auto dot = stored.find('.');
  const std::string formPart = dot == std::string::npos ? std::string() : stored.substr(0, dot);
  const std::string cellPart = dot == std::string::npos ? stored : stored.substr(dot + 1);
  plat::Form* own = form();
  if (own && (formPart.empty() || FormPartMatches(formPart, *own)))
    if (plat::Component* c = own->findComponent(cellPart)) return c;
  if (ownFormOnly || formPart.empty()) return nullptr;
  for (plat::Form* f : plat::Application::instance().forms())
    if (f != own && FormPartMatches(formPart, *f))
      if (plat::Component* c = f->findComponent(cellPart)) return c;
  return nullptr;
}

void TWidCustomTable::ResolveCellNames() {
  // The names of the own form first, then those of the other forms.
  for (bool ownOnly : {true, false}) {
    auto& names = CellNames();
    // The list is walked from the back, so within a pass the cells are registered in reverse order
    // of their names.
    for (auto it = names.rbegin(); it != names.rend();) {
      auto* cell = dynamic_cast<TWidTableCellAncestor*>(FindCellComponent(*it, ownOnly));
      if (cell) RegisterCell(cell);
      // The base of a reverse iterator lies one past its element, so std::next(it).base() is the
      // element itself. With a, b, c and it at c, erasing returns the end, and the reverse
      // iterator made from that stands at b, the next one to visit.
      it = cell ? decltype(it)(names.erase(std::next(it).base())) : std::next(it);
    }
    auto& pending = columns_->PendingCellNames();
    for (auto it = pending.begin(); it != pending.end();) {
      auto* cell = dynamic_cast<TWidBaseTableCell*>(FindCellComponent(it->second, ownOnly));
      // An entry holds the column's index and the cell's name. If the cell is found but the column
      // no longer exists, the entry is removed without effect.
      if (TWidTableColumn* c = cell ? columns_->Items(it->first) : nullptr) c->SetDefaultCell(cell);
      it = cell ? pending.erase(it) : std::next(it);
    }
  }
  // Names found on no form are dropped here, so a later call does not try them again; the forms
  // they refer to must exist by now.
  CellNames().clear();
  columns_->PendingCellNames().clear();
}

}  // namespace forms
