#pragma once
// The table grid: a rectangle of cells with locked heading rows and
// columns, one active cell, an optional selection and in-place editing
// through cell components. The table owns no cell data: values come through
// OnGetCellData as spans of the caller's storage, looks through the cells,
// the per-cell overrides and OnGetCellAttributes. Keys arrive as commands of
// the controller's command tables ("Grid" binds Ctrl+Up/Down and F2).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/widbase.h"
#include "forms/widsparse.h"
#include "forms/widtblparts.h"
#include "forms/widtblview.h"
#include "forms/widtcell.h"

namespace forms {

// The table's private messages.
enum : uint32_t {
  kMsgTblOptions = 0x4945,
  kMsgTblColor = 0x4946,
  kMsgTblFont = 0x4947,
  kMsgTblLockedCols = 0x4948,
  kMsgTblLockedRows = 0x4949,
  kMsgTblActiveCol = 0x494A,
  kMsgTblActiveRow = 0x494B,
  kMsgTblForgetCell = 0x494F,  // lCtl: the cell
  kMsgTblStartEdit = 0x4950,
  kMsgTblReplayClick = 0x4951,  // w: x, l: y
  kMsgTblReplayKey = 0x4952,    // w: vk, l: shift
  kMsgTblResolveNames = 0x4959,
  kMsgEditorGotFocus = 18771,   // wCtl: the window that lost the focus
  kMsgEditorLostFocus = 18772,  // wCtl: the window that gains it, w: the editor's error code
  kMsgTblKeyDown = 0x0100,      // w: vk, l: shift; a key posted by a cell editor
};

// Cell-data purposes.
enum TWidDataPurpose : int { dpPaint = 0, dpStartEdit = 1, dpSave = 2 };

// The table's state word.
enum TWidTblState : uint16_t {
  tsFocused = 1,
  tsUnfocused = 2,
  tsDesigning = 4,
  tsNotEditing = 8,
  tsEditorShown = 0x10,
  tsEditorHidden = 0x20,
  tsMouseSelecting = 0x40,
  tsOnBorder = 0x80,
  tsSizing = 0x100,
  tsOnHeading = 0x200,
  tsMoving = 0x400,
};

enum class TWidScrollBars { None, Horizontal, Vertical, Both };

class TWidTableAncestor : public TWidBase {
 public:
  explicit TWidTableAncestor(plat::Component* owner);
  ~TWidTableAncestor() override;

  // Cells registered with the table (not owned).
  const std::vector<TWidTableCellAncestor*>& Cells() const { return cells_; }
  void RegisterCell(TWidTableCellAncestor* cell);
  void UnregisterCell(TWidTableCellAncestor* cell);
  // "CellData": the cell names to resolve once the form's components exist.
  std::vector<std::string>& CellNames() { return cellNames_; }

  virtual void InvalidateAll() = 0;
  virtual int FilterKey(const plat::KeyEvent& e) = 0;
  virtual void ResolveCellAttributes(int32_t row, int32_t col, TWidCellAttributes& attr) = 0;
  // Forgets a cell that goes (LockedRowsCell, default cells, overrides).
  virtual void ForgetCell(TWidBaseTableCell* cell) = 0;

  // What the cells ask.
  virtual TWidTblOptionSet OptionBits() const = 0;
  virtual int32_t LockedColCount() const = 0;
  virtual int32_t ActiveColumn() const = 0;

 private:
  std::vector<TWidTableCellAncestor*> cells_;
  std::vector<std::string> cellNames_;
};

// Events.
using TCellNotifyEvent = std::function<void(plat::Component& sender, int32_t row, int32_t col)>;
using TCellMoveNotifyEvent =
    std::function<void(plat::Component& sender, uint16_t command, int32_t& row, int32_t& col)>;
using TCellBeginEditNotifyEvent =
    std::function<void(plat::Component& sender, int32_t row, int32_t col, bool& allowIt)>;
using TCellEndEditNotifyEvent = std::function<void(plat::Component& sender, TWidTableCellAncestor* cell,
                                                   int32_t row, int32_t col, bool& allowIt)>;
using TColChangeNotifyEvent =
    std::function<void(plat::Component& sender, int32_t col1, int32_t col2, int action)>;
using TRowNotifyEvent = std::function<void(plat::Component& sender, int32_t number)>;
using TCellDataNotifyEvent =
    std::function<void(plat::Component& sender, int32_t row, int32_t col, int purpose, TCellData& data)>;
using TCellAttrNotifyEvent =
    std::function<void(plat::Component& sender, int32_t row, int32_t col, TWidCellAttributes& attr)>;
using TSizeCellEditorNotifyEvent = std::function<void(plat::Component& sender, int32_t row, int32_t col,
                                                      plat::Rect& rect, TWidTblEditorStyle& style)>;
using TCellChangeNotifyEvent = std::function<void(plat::Component& sender, int32_t& row, int32_t& col)>;
using TUserCommandEvent = std::function<void(plat::Component& sender, uint16_t command)>;
using TDragOverEvent =
    std::function<void(plat::Control& sender, plat::Control* source, plat::Point at, bool& accept)>;
using TDragDropEvent = std::function<void(plat::Control& sender, plat::Control* source, plat::Point at)>;

class TWidCustomTable : public TWidTableAncestor {
 public:
  explicit TWidCustomTable(plat::Component* owner);
  ~TWidCustomTable() override;

  // ---- properties ----
  int32_t ActiveRow() const { return activeRow_; }
  void SetActiveRow(int32_t row);
  int32_t ActiveCol() const { return activeCol_; }
  void SetActiveCol(int32_t col);
  TWidTableCells& CellOverrides() { return *overrides_; }
  TWidTableColors& Colors() { return colors_; }
  void SetColors(const TWidTableColors& c) { colors_.Assign(c); }
  TWidTableColumns& Columns() { return *columns_; }
  void SetColumns(std::unique_ptr<TWidTableColumns> columns);
  TWidGridPenSet& GridPenSet() { return pens_; }
  int32_t LeftCol() const { return view_.LeftCol; }
  void SetLeftCol(int32_t col) { SetTopLeftCell(view_.TopRow, col); }
  int32_t TopRow() const { return view_.TopRow; }
  void SetTopRow(int32_t row) { SetTopLeftCell(row, view_.LeftCol); }
  int32_t LockedCols() const { return view_.LockedCols; }
  void SetLockedCols(int32_t n);
  int32_t LockedRows() const { return view_.LockedRows; }
  void SetLockedRows(int32_t n);
  TWidBaseTableCell* LockedRowsCell() const { return lockedRowsCell_; }
  void SetLockedRowsCell(TWidBaseTableCell* cell);
  TWidTableRows& Rows() { return *rows_; }
  void SetRows(std::unique_ptr<TWidTableRows> rows);
  int32_t RowLimit() const { return rows_->Limit(); }
  void SetRowLimit(int32_t n);
  int32_t ColCount() const { return columns_->Count(); }
  void SetColCount(int32_t n);
  int32_t SelAnchorRow() const { return selAnchorRow_; }
  void SetSelAnchorRow(int32_t r) { selAnchorRow_ = r; }
  int32_t SelAnchorCol() const { return selAnchorCol_; }
  void SetSelAnchorCol(int32_t c) { selAnchorCol_ = c; }
  plat::Color ColorUnused() const { return colorUnused_; }
  void SetColorUnused(plat::Color c);
  TWidTblAccess Access() const { return access_; }
  void SetAccess(TWidTblAccess a);
  TWidTblAdjust Adjust() const { return adjust_; }
  void SetAdjust(TWidTblAdjust a);
  TWidTblOptionSet Options() const { return options_; }
  void SetOptions(TWidTblOptionSet o);
  TWidScrollBars ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TWidScrollBars s);
  uint16_t State() const { return state_; }
  const TWidSelectionList& Selection() const { return selection_; }
  const TWidVisibleMap& RowMap() const { return rowMap_; }
  const TWidVisibleMap& ColMap() const { return colMap_; }
  const TWidTableView& View() const { return view_; }
  // Paints clipped to the table (tests count the calls per paint).
  [[nodiscard]] bool Painting() const { return painting_; }

  // ---- events ----
  TCellNotifyEvent OnActiveCellChanged, OnDoneEdit, OnLockedCellClick, OnTopLeftCellChanged;
  TCellMoveNotifyEvent OnActiveCellMoving, OnMyActiveCellMoving;
  TCellBeginEditNotifyEvent OnBeginEdit;
  TCellEndEditNotifyEvent OnEndEdit;
  plat::NotifyEvent OnClipboardCopy, OnClipboardCut, OnClipboardPaste, OnPaintUnusedArea;
  TColChangeNotifyEvent OnColumnsChanged, OnRowsChanged;
  TRowNotifyEvent OnEnteringColumn, OnLeavingColumn, OnEnteringRow, OnLeavingRow;
  TCellDataNotifyEvent OnGetCellData;
  TCellAttrNotifyEvent OnGetCellAttributes;
  TSizeCellEditorNotifyEvent OnSizeCellEditor;
  TCellChangeNotifyEvent OnTopLeftCellChanging;
  TUserCommandEvent OnUserCommand;
  std::function<void(plat::Control&, plat::KeyEvent&)> OnKeyDown;
  std::function<void(plat::Control&, plat::MouseEvent&)> OnMouseDown;
  plat::NotifyEvent OnDblClick, OnEnter, OnExit;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;

  // ---- virtual operations ----
  void InvalidateAll() override;
  int FilterKey(const plat::KeyEvent& e) override;
  void ResolveCellAttributes(int32_t row, int32_t col, TWidCellAttributes& attr) override;
  void ForgetCell(TWidBaseTableCell* cell) override;
  virtual void tbDrawRow(plat::Canvas& canvas, int32_t rowIndex, int32_t firstColIndex, int32_t lastColIndex);
  virtual void DoActiveCellChanged(int32_t row, int32_t col);
  virtual void DoActiveCellMoving(uint16_t command, int32_t& row, int32_t& col);
  virtual void DoBeginEdit(int32_t row, int32_t col, bool& allowIt);
  virtual void DoClipboardCopy();
  virtual void DoClipboardCut();
  virtual void DoClipboardPaste();
  virtual void DoColumnsChanged(int32_t col1, int32_t col2, int action);
  virtual void DoDoneEdit(int32_t row, int32_t col);
  virtual void DoEndEdit(TWidTableCellAncestor* cell, int32_t row, int32_t col, bool& allowIt);
  virtual void DoEnteringColumn(int32_t col);
  virtual void DoEnteringRow(int32_t row);
  virtual void DoGetCellAttributes(int32_t row, int32_t col, TWidCellAttributes& attr);
  virtual void DoGetCellData(int32_t row, int32_t col, int purpose, TCellData& data);
  virtual void DoLeavingColumn(int32_t col);
  virtual void DoLeavingRow(int32_t row);
  virtual void DoLockedCellClick(int32_t row, int32_t col);
  virtual void DoPaintUnusedArea(plat::Canvas& canvas);
  virtual void DoRowsChanged(int32_t row1, int32_t row2, int action);
  virtual void DoSizeCellEditor(int32_t row, int32_t col, plat::Rect& rect, TWidTblEditorStyle& style);
  virtual void DoTopLeftCellChanged(int32_t row, int32_t col);
  virtual void DoTopLeftCellChanging(int32_t& row, int32_t& col);
  virtual void DoUserCommand(uint16_t command);
  virtual void ScrollBy(int direction, bool horizontal);
  virtual void ProcessCommand(uint16_t command);

  // ---- other operations ----
  void SetRedrawAllowed(bool allow);
  bool StartCellEditing();
  bool StopCellEditing(bool saveValue);
  void SaveEditedCell();
  [[nodiscard]] bool IsEditing() const { return state_ & (tsEditorShown | tsEditorHidden); }
  void InvalidateRow(int32_t row);
  void InvalidateCell(int32_t row, int32_t col);
  void InvalidateTable();
  void MoveActiveCell(int32_t row, int32_t col);
  void GotoCell(int32_t row, int32_t col);
  void SetTopLeftCell(int32_t row, int32_t col);
  int32_t UsableRow(int32_t row, int direction) const { return view_.UsableRow(row, direction); }
  int32_t UsableCol(int32_t col, int direction) const { return view_.UsableCol(col, direction); }
  TWidBaseTableCell* CellFor(int32_t row, int32_t col) const;
  TWidBaseTableCell* EditingCell() const { return editingCell_; }
  // The rectangle of a cell on screen (empty when it is not).
  plat::Rect CellRect(int32_t row, int32_t col) const;
  // Paints one cell through its cell component (the painting entry that
  // the program table uses).
  void PaintCell(TWidBaseTableCell& cell, plat::Canvas& canvas, const plat::Rect& rect, int32_t row,
                 int32_t col, const TWidCellAttributes& attr, TCellData data);
  // Resolves the "CellData" names and the columns' default-cell names
  // against the form and then the other open forms.
  void ResolveCellNames();
  // The component a stored cell name ("form.cell" or "cell") names.
  plat::Component* FindCellComponent(const std::string& stored, bool ownFormOnly) const;
  // Screen scaling: cells rescale their fonts, the rows their heights and
  // every column width becomes MulDiv(width, m, d).
  void ScaleBy(int m, int d);

  // What the cells ask.
  TWidTblOptionSet OptionBits() const override { return options_; }
  int32_t LockedColCount() const override { return view_.LockedCols; }
  int32_t ActiveColumn() const override { return activeCol_; }

  // ---- window ----
  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;
  void onKeyDown(plat::KeyEvent& e) override;
  void onChar(plat::CharEvent& e) override;
  void onMouseDown(plat::MouseEvent& e) override;
  void onMouseMove(plat::MouseEvent& e) override;
  void onMouseUp(plat::MouseEvent& e) override;
  void onDblClick(plat::MouseEvent& e) override;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
  void onResize() override;
  void onVScroll(plat::ScrollCode code, int pos) override;
  void onHScroll(plat::ScrollCode code, int pos) override;
  void onMessage(plat::Message& m) override;
  void cancelMode() override;
  void onDragOver(plat::Control* source, plat::Point at, bool& accept) override {
    if (OnDragOver) OnDragOver(*this, source, at, accept);
  }
  void onDragDrop(plat::Control* source, plat::Point at) override {
    if (OnDragDrop) OnDragDrop(*this, source, at);
  }
  plat::DialogCodes dialogCodes() const override;
  void setFont(const plat::Font& f) override;
  void setColor(plat::Color c) override;
  void setVisible(bool on) override;

  // The focus went into the table or one of its editors, or left both
  // (the editors' focus notes).
  virtual void FocusEnteredWhole() {}
  virtual void FocusLeftWhole() {}

 protected:
  // Fills a cell that no cell component paints (or that lies under the
  // editor) with the colour the attributes resolve to.
  void FillWithoutCell(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
                       TWidCellAttributes& attr);
  // Grid lines of a cell rectangle (unreduced) with a pen.
  void DrawGridLines(plat::Canvas& canvas, const plat::Rect& full, const TWidGridPen& pen);
  // The rectangle of a visible-map cell (unreduced).
  plat::Rect MapRect(int32_t rowIndex, int32_t colIndex) const;
  // The scroll ranges and positions; the window's bars when shown.
  void UpdateScrollBars();
  void RebuildMaps();

 private:
  friend class RedrawLock;
  void Relayout();
  // Ends an open edit into the cell it was opened on, at (row, col) now; an
  // edit that may not end with its value, or whose cell is gone, is dropped.
  void EndEditAt(int32_t row, int32_t col, bool cellGone);
  void DropEdit();
  void RowsChanged(int32_t r1, int32_t r2, int action);
  void ColumnsChanged(int32_t c1, int32_t c2, int action);
  void MarkCell(int32_t row, int32_t col);
  void MarkRowLocked(int32_t row, TWidCellArray& into);
  void MarkColLocked(int32_t col, TWidCellArray& into);
  void RepaintMarked();
  void ShowHiddenEditor();
  void HideEditorForLock();
  void ScrollIntoView(int32_t row, int32_t col);
  void CollapseSelection(int32_t row, int32_t col, bool keep);
  // A click's cell (when it hits one) becomes the active cell.
  void MoveToClickedCell(plat::Point at);
  void ExtendSelection(int32_t row, int32_t col, bool keep);
  void MarkSelectedVisible();
  void MarkRect(int32_t r1, int32_t c1, int32_t r2, int32_t c2);
  void DrawActiveFrame(plat::Canvas& canvas);
  void DrawSizingLine();
  [[nodiscard]] bool EditorHasFocus() const;
  void HitTest(plat::Point p, int& kind, int32_t& row, int32_t& col) const;

  [[nodiscard]] bool OnRowBorder(plat::Point p, int32_t& row) const;
  [[nodiscard]] bool OnColBorder(plat::Point p, int32_t& col) const;
  void KeyCommand(plat::KeyEvent& e);
  void ScrollMessage(plat::ScrollCode code, int pos, bool horizontal);
  void AfterCreate();

  int32_t activeCol_ = 1, activeRow_ = 1;
  std::unique_ptr<TWidTableCells> overrides_;
  TWidTableColors colors_;
  std::unique_ptr<TWidTableColumns> columns_;
  TWidGridPenSet pens_;
  TWidBaseTableCell* lockedRowsCell_ = nullptr;
  std::unique_ptr<TWidTableRows> rows_;
  int32_t selAnchorCol_ = 1, selAnchorRow_ = 1;
  plat::Color colorUnused_ = plat::clWindow;
  TWidTblAccess access_ = otxNormal;
  TWidTblAdjust adjust_ = otaCenterLeft;
  bool borderSingle_ = true;
  TWidTblOptionSet options_ = 0;
  TWidScrollBars scrollBars_ = TWidScrollBars::Both;
  TWidTableView view_;
  TWidVisibleMap rowMap_, colMap_;
  int redrawLocks_ = 0;
  uint16_t state_ = tsNotEditing | tsUnfocused;
  int32_t sizeIndex_ = -1, linePos_ = -1, moveFrom_ = -1, moveTo_ = -1;
  bool sizingRow_ = false, movingRow_ = false;
  int32_t lastEnteredRow_ = -1, lastEnteredCol_ = -1;
  TWidBaseTableCell* editingCell_ = nullptr;
  TWidCellArray invalid_;
  TWidSelectionList selection_{10, 10};
  bool barsStale_ = false, selecting_ = false, extend_ = false, forcedPaint_ = false;
  bool created_ = false, painting_ = false, focusInside_ = false;
  bool editorHadFocus_ = false;
  bool replayKeyPending_ = false;
  bool dragCtrl_ = false;
  std::string replayChars_;
  plat::Canvas* canvas_ = nullptr;  // while painting
  plat::Rect editorRect_;
};

// Counted redraw lock as a scope guard: an exception never leaves the table
// locked.
class RedrawLock {
 public:
  explicit RedrawLock(TWidCustomTable& t) : t_(t) { t_.SetRedrawAllowed(false); }
  ~RedrawLock() { t_.SetRedrawAllowed(true); }
  RedrawLock(const RedrawLock&) = delete;
  RedrawLock& operator=(const RedrawLock&) = delete;

 private:
  TWidCustomTable& t_;
};

class TWidTable : public TWidCustomTable {
 public:
  using TWidCustomTable::TWidCustomTable;
};

}  // namespace forms
