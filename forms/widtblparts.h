/*
 * Keeps a table's data apart from its drawing. Row data sits in a sparse array, while columns are
 * full objects owned by their list in order. Readers such as the geometry code ask for sizes and
 * hidden flags by number, and changes travel back to the table through std::function callbacks.
 * Row and column callbacks carry an action and two numbers, but those of colours and pens only say
 * that something changed. The enums are shared with the cells, where the default values mean that
 * nothing has been chosen yet.
 */
#pragma once
// What a table owns for its geometry and look: the rows (count, default and
// individual heights, hidden rows), the columns (widths, hidden columns,
// default cells), the ten state colours and the four grid pens. Each object
// reports every change through one notification that its table sets.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/widexcpt.h"
#include "forms/widsparse.h"
#include "platform/graphics.h"

namespace forms {

// Only pointers to these two are held here, so code that needs their members must include their
// own headers.
class TWidBaseTableCell;
class TWidTableAncestor;

// The table units' exception.
class EWidTable : public EWidException {
 public:
  using EWidException::EWidException;
};
inline constexpr const char* kRowOutOfBounds = "row number out of bounds";
inline constexpr const char* kMaxColumns = "has maximum number of columns already";

// otxDefault means no choice was made; a cell that still has it after its attributes are resolved
// is treated as otxNormal.
enum TWidTblAccess : uint8_t { otxDefault, otxNormal, otxReadOnly, otxInvisible };
// otaDefault ends up as otaCenterLeft when attributes are resolved. The other nine join a vertical
// and a horizontal place, and the drawing code tests them in groups of three.
enum TWidTblAdjust : uint8_t {
  otaDefault,
  otaTopLeft,
  otaTopCenter,
  otaTopRight,
  otaCenterLeft,
  otaCenter,
  otaCenterRight,
  otaBottomLeft,
  otaBottomCenter,
  otaBottomRight
};
// A raised text gets a highlight copy one pixel up and left, a lowered one gets it one pixel down
// and right.
enum TWidTextStyle : uint8_t { tsFlat, tsRaised, tsLowered };
enum TGridEffect : uint8_t { geNone, geVertical, geHorizontal, geBoth, ge3D };

// Options of a table, one bit each.
enum TWidTblOption : uint16_t {
  // The bits are or-ed together: otoBrowseRow with otoRowSelection is 1 + 256 = 257. The highest
  // is bit 12, so the 16-bit set has three bits left.
  otoBrowseRow = 1 << 0,
  otoNoRowResizing = 1 << 1,
  otoNoColResizing = 1 << 2,
  otoTabToArrow = 1 << 3,
  otoEnterToArrow = 1 << 4,
  otoAlwaysEditing = 1 << 5,
  otoNoSelection = 1 << 6,
  otoMouseDragSelect = 1 << 7,
  otoRowSelection = 1 << 8,
  otoColSelection = 1 << 9,
  otoThumbTrack = 1 << 10,
  otoAllowColMoves = 1 << 11,
  otoAllowRowMoves = 1 << 12,
};
using TWidTblOptionSet = uint16_t;

// The change actions passed with the notifications.
enum TWidTblActions : int {
  // The callbacks pass these as plain int and receivers switch on them. The heading cell, for one,
  // reacts to taInserted, taDeleted and taExchanged and ignores the rest.
  taCount = 0,
  taOneChanged = 1,
  taAllCleared = 2,
  taInserted = 3,
  taDeleted = 4,
  taExchanged = 5
};

using TWidChangeNotify = std::function<void(int32_t num1, int32_t num2, int action)>;

// ---- rows -------------------------------------------------------------------

struct TWidRowInfo {
  int32_t height = -1;  // -1: the default height
  bool hidden = false;
  // Height and hidden flag are compared together, so a record equal to TWidRowInfo{} says nothing
  // individual about its row.
  [[nodiscard]] bool operator==(const TWidRowInfo&) const = default;
};

// The geometry code treats rows as numbered from 0 to Limit() - 1, whether or not they have a
// record of their own.
class TWidTableRows {
 public:
  TWidTableRows() = default;

  TWidRowInfo GetRowInfo(int32_t row) const;
  int32_t GetHeight(int32_t row) const { return GetRowInfo(row).height; }
  [[nodiscard]] bool GetHidden(int32_t row) const { return GetRowInfo(row).hidden; }
  [[nodiscard]] bool IsRowSet(int32_t row) const;
  void SetRow(int32_t row, TWidRowInfo info);
  void SetHeight(int32_t row, int32_t height);
  void SetHidden(int32_t row, bool hidden);
  void ResetRow(int32_t row);
  void Exchange(int32_t row1, int32_t row2);
  void Clear();

  int32_t DefaultHeight() const { return defaultHeight_; }
  void SetDefaultHeight(int32_t h);
  int32_t Limit() const { return limit_; }
  void SetLimit(int32_t n);
  // Rows that carry individual data.
  int32_t SetCount() const { return setCount_; }
  // Heights scaled by m/d (screen scaling), rounded as MulDiv does.
  void Rescale(int m, int d);
  // Rows with individual data, in order (the "RowData" stream).
  void ForEachSet(const std::function<void(int32_t row, const TWidRowInfo& info)>& f) const;

  TWidChangeNotify OnChange;

 private:
  void Check(int32_t row) const;
  // The table may not have set OnChange yet, and calling an empty std::function throws
  // std::bad_function_call, hence the test.
  void Notify(int32_t a, int32_t b, int action) {
    if (OnChange) OnChange(a, b, action);
  }
  void Store(int32_t row, TWidRowInfo info);
  void Remove(int32_t row);

  // A tally kept beside the array so that SetCount() needs no walk. Code that adds or drops a
  // record must keep it in step.
  int32_t setCount_ = 0;
  TWidSparseArray<TWidRowInfo> data_;
  int32_t defaultHeight_ = 30;
  int32_t limit_ = 10;
};

// ---- columns -----------------------------------------------------------------

class TWidTableColumn {
 public:
  // The table is a plain pointer that the column does not own.
  explicit TWidTableColumn(TWidTableAncestor* table) : table_(table) {}
  // Virtual because the list destroys its columns through base pointers, and a factory may hand it
  // descendants.
  virtual ~TWidTableColumn();

  TWidBaseTableCell* DefaultCell() const { return defaultCell_; }
  void SetDefaultCell(TWidBaseTableCell* cell);
  int32_t Width() const { return width_; }
  void SetWidth(int32_t w);
  [[nodiscard]] bool Hidden() const { return hidden_; }
  void SetHidden(bool h);
  int32_t Number() const { return number_; }
  TWidTableAncestor* Table() const { return table_; }
  void Assign(const TWidTableColumn& other);

 private:
  // There is no public setter for a column's number or callback; friendship lets the list fill
  // them in.
  friend class TWidTableColumns;
  // One column is concerned, so its own number goes first and the second number is just 0. Without
  // a callback the change stays silent.
  void Notify() {
    if (onChange_) onChange_(number_, 0, taOneChanged);
  }
  TWidBaseTableCell* defaultCell_ = nullptr;
  int32_t number_ = 0;
  TWidChangeNotify onChange_;
  TWidTableAncestor* table_;
  int32_t width_ = 150;
  bool hidden_ = false;
};

inline constexpr int32_t kMaxTableColumns = 0x7FFFFFF;

// Owns the columns; a column's index here is the number by which the geometry code asks for it.
class TWidTableColumns {
 public:
  using Factory = std::function<std::unique_ptr<TWidTableColumn>(TWidTableAncestor*)>;
  TWidTableColumns(TWidTableAncestor* table, int32_t count, Factory factory = {});
  ~TWidTableColumns();

  int32_t Count() const { return static_cast<int32_t>(columns_.size()); }
  void SetCount(int32_t n);
  // The pointer is borrowed: the list keeps ownership, so the caller must not delete it.
  TWidTableColumn* Items(int32_t index) const;
  TWidBaseTableCell* DefaultCell(int32_t index) const;
  void Append(std::unique_ptr<TWidTableColumn> column);
  // Makes a column tied to this table but does not put it in the list. The caller owns it until it
  // is passed to Append.
  std::unique_ptr<TWidTableColumn> NewColumn() const { return factory_(table_); }
  void Delete(int32_t index);
  void Exchange(int32_t i, int32_t j);
  void Clear();
  void ForgetCell(const TWidBaseTableCell* cell);
  void SetOnChange(TWidChangeNotify f);
  TWidTableAncestor* Table() const { return table_; }

  // Default-cell names read with "ColData", attached once the form exists.
  std::vector<std::pair<int32_t, std::string>>& PendingCellNames() { return pendingNames_; }

 private:
  void Renumber(int32_t from);
  void Notify(int32_t a, int32_t b, int action) {
    if (onChange_) onChange_(a, b, action);
  }
  // When the vector grows only the unique_ptrs move, so a pointer to a column stays good until
  // that column is destroyed.
  std::vector<std::unique_ptr<TWidTableColumn>> columns_;
  TWidChangeNotify onChange_;
  std::vector<std::pair<int32_t, std::string>> pendingNames_;
  TWidTableAncestor* table_;
  Factory factory_;
};

// ---- colours and pens ----------------------------------------------------------

class TWidTableColors {
 public:
  // The fields are public, and writing one directly changes the colour without telling the table.
  // Use Set when a repaint should follow.
  plat::Color Locked = plat::clBtnFace, LockedText = plat::clWindowText;
  plat::Color ActiveFocused = plat::clHighlight, ActiveFocusedText = plat::clHighlightText;
  plat::Color ActiveUnfocused = plat::clHighlight, ActiveUnfocusedText = plat::clHighlightText;
  plat::Color Editing = plat::clBtnFace, EditingText = plat::clWindowText;
  plat::Color Selected = plat::clHighlight, SelectedText = plat::clHighlightText;

  // Each setter stores the colour and tells the table.
  void Set(plat::Color TWidTableColors::*which, plat::Color c) {
    // The member pointer picks the colour, as in Set(&TWidTableColors::Locked, c). The store comes
    // first so that the callback already reads the new value, and it runs even if the colour is
    // the same.
    this->*which = c;
    Notify();
  }
  void Assign(const TWidTableColors& other);
  std::function<void()> OnChange;

 private:
  void Notify() {
    if (OnChange) OnChange();
  }
};

class TWidGridPen {
 public:
  plat::Color NormalColor() const { return normal_; }
  void SetNormalColor(plat::Color c) { Change(normal_, c); }
  plat::Color SecondColor() const { return second_; }
  void SetSecondColor(plat::Color c) { Change(second_, c); }
  TGridEffect Effect() const { return effect_; }
  void SetEffect(TGridEffect e) { Change(effect_, e); }
  uint8_t Style() const { return style_; }  // plat::PenStyle
  void SetStyle(uint8_t s) { Change(style_, s); }
  void Assign(const TWidGridPen& other);
  std::function<void()> OnChange;

 private:
  // The pen setters meet here: the field is stored before the callback runs, and an equal value is
  // reported too.
  template <class T>
  void Change(T& field, T v) {
    field = v;
    if (OnChange) OnChange();
  }
  plat::Color normal_ = plat::clBtnShadow;
  plat::Color second_ = plat::clBtnHighlight;
  TGridEffect effect_ = geBoth;
  uint8_t style_ = 0;  // solid
};

// Pen styles as stored (the platform's PenStyle order).
inline constexpr uint8_t kPenSolid = 0, kPenDash = 1, kPenDot = 2;

class TWidGridPenSet {
 public:
  TWidGridPenSet();
  // Each pen has its own OnChange, so setting it on one leaves the other three silent.
  TWidGridPen NormalGrid, LockedGrid, CellWhenFocused, CellWhenUnfocused;
  void Assign(const TWidGridPenSet& other);
  void SetOnChange(std::function<void()> f);
};

// A rectangle reduced by a pen's effect (the grid line's room).
struct TWidRectInset {
  int right = 0, bottom = 0, all = 0;
};
TWidRectInset GridEffectInset(TGridEffect e);

}  // namespace forms
