#pragma once
// Table cells: non-visual components that paint the cells of a table and
// edit them in place. One cell serves any number of places (column default
// cells, the locked heading rows, single-cell overrides); a cell follows its
// table's colour and font until given its own. Cell data travels as a span
// of the caller's storage with its capacity: nothing is written past it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms/widsparse.h"
#include "forms/widtblparts.h"
#include "platform/canvas.h"
#include "platform/component.h"
#include "platform/control.h"
#include "platform/image.h"

namespace forms {

class TWidTableAncestor;
class TWidCustomTable;

// A cell's look, resolved per paint from the cell, the overrides, the
// table's state and OnGetCellAttributes.
struct TWidCellAttributes {
  TWidTblAccess access = otxDefault;
  TWidTblAdjust adjust = otaDefault;
  plat::Color color{0};
  plat::Font font;
  plat::Color textColor{0};
  plat::Color textHiColor{0};
  TWidTextStyle textStyle = tsFlat;
};

// The editor's frame: 0 none, 1 single border, 2 3-D look.
using TWidTblEditorStyle = int;

// What a cell's key filter answers: the editor keeps the key, the key is a
// table movement, or the key belongs to the table.
enum TWidKeyFilter : int { kfEditorKeeps = 0, kfTableMove = 1, kfTableKey = 2 };

using TCellData = std::span<uint8_t>;

class TWidTableCellAncestor : public plat::Component {
 public:
  using plat::Component::Component;
  ~TWidTableCellAncestor() override;
  TWidTableAncestor* TableLink() const;
  // Any change of the cell's properties repaints its table.
  std::function<void()> OnCellChange;
  virtual void TableColorOrFontChanged() = 0;

 protected:
  void SetTableLink(TWidTableAncestor* t);
  void CellChanged() {
    if (OnCellChange) OnCellChange();
  }

 private:
  plat::Ref<plat::Component> table_;
  TWidTableAncestor* tablePtr_ = nullptr;
};

using TCellPaintNotifyEvent =
    std::function<void(plat::Component& sender, plat::Canvas& canvas, const plat::Rect& rect, int32_t row,
                       int32_t col, const TWidCellAttributes& attr, TCellData data, bool& doneIt)>;

class TWidBaseTableCell : public TWidTableCellAncestor {
 public:
  explicit TWidBaseTableCell(plat::Component* owner);
  ~TWidBaseTableCell() override;

  // Properties.
  plat::Color Color();
  void SetColor(plat::Color c);
  const plat::Font& Font();
  void SetFont(const plat::Font& f);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string h) { hint_ = std::move(h); }
  int32_t Margin() const { return margin_; }
  void SetMargin(int32_t m);
  TWidTableAncestor* Table() const { return TableLink(); }
  void SetTable(TWidTableAncestor* t);
  plat::Color TextHiColor() const { return textHiColor_; }
  void SetTextHiColor(plat::Color c) { Change(textHiColor_, c); }
  TWidTblAccess Access() const { return access_; }
  void SetAccess(TWidTblAccess a) { Change(access_, a); }
  TWidTblAdjust Adjust() const { return adjust_; }
  void SetAdjust(TWidTblAdjust a) { Change(adjust_, a); }
  [[nodiscard]] bool ShowHint() const { return showHint_; }
  void SetShowHint(bool on) { showHint_ = on; }
  [[nodiscard]] bool TableColor() const { return tableColor_; }
  void SetTableColor(bool on);
  [[nodiscard]] bool TableFont() const { return tableFont_; }
  void SetTableFont(bool on);
  TWidTextStyle TextStyle() const { return textStyle_; }
  void SetTextStyle(TWidTextStyle s) { Change(textStyle_, s); }
  TCellPaintNotifyEvent OnOwnerDraw;

  // Table places using the cell.
  int32_t UseCount() const { return useCount_; }
  // Whether the cell may serve this table: unused, or used by it already.
  [[nodiscard]] bool CanServe(const TWidTableAncestor* table) const;
  void AddUse(TWidTableAncestor* table);
  void ReleaseUse();

  // ---- operations the table calls ----
  void TableColorOrFontChanged() override;
  virtual plat::Control* EditorControl() { return nullptr; }
  virtual void tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
                       const TWidCellAttributes& attr, TCellData data);
  virtual plat::Control* EditorWindow() = 0;
  virtual void HideEditor() = 0;
  virtual void ShowEditor(const plat::Rect& rect) = 0;
  [[nodiscard]] virtual bool MayStopEditing(bool saveValue) { return true; }
  virtual int FilterKey(const plat::KeyEvent& e);
  virtual void SaveEditedData(TCellData data) = 0;
  virtual void StartEditing(int32_t row, int32_t col, const plat::Rect& rect, const TWidCellAttributes& attr,
                            TWidTblEditorStyle style, TCellData data) = 0;
  virtual void StopEditing(bool saveValue, TCellData data) = 0;
  // A key typed on the highlighted cell opened the editor: its text is
  // selected, so that the key replaces it as in an entry field. Entry-field
  // cells select on entry themselves.
  virtual void SelectEditorText() {}
  [[nodiscard]] virtual bool DoOwnerDraw(plat::Canvas& canvas, const plat::Rect& rect, int32_t row,
                                         int32_t col, const TWidCellAttributes& attr, TCellData data);
  virtual void ResolveAttributes(int32_t row, int32_t col, TWidCellAttributes& attr);
  // Owner drawing first, tcPaint when it did not draw.
  void Paint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
             const TWidCellAttributes& attr, TCellData data);

  // Questions to the table (0 without one).
  TWidTblOptionSet TableOptions() const;
  int32_t TableLockedCols() const;
  int32_t TableActiveCol() const;
  [[nodiscard]] bool TableHasEnterToArrow() const { return TableOptions() & otoEnterToArrow; }
  [[nodiscard]] bool TableHasTabToArrow() const { return TableOptions() & otoTabToArrow; }
  // Posts a key-down to the table.
  void PostKeyToTable(uint16_t vk, plat::ShiftState shift = 0);
  // Screen scaling: the own font follows the scale.
  void ScaleBy(int m, int d);

 protected:
  template <class T>
  void Change(T& field, T v) {
    if (field == v) return;
    field = v;
    CellChanged();
  }
  // Hiding and showing an editor control over a cell rectangle.
  static void HideEditorControl(plat::Control* editor) {
    if (editor) editor->setVisible(false);
  }
  static void ShowEditorControl(plat::Control* editor, const plat::Rect& rect) {
    if (!editor) return;
    editor->setBounds(rect);
    editor->setVisible(true);
    editor->invalidate();
    editor->update();
  }
  // String-cell drawing of a text in the rectangle with the attributes.
  void DrawCellText(plat::Canvas& canvas, const plat::Rect& rect, const TWidCellAttributes& attr,
                    const std::string& text, bool wordWrap);

 private:
  plat::Color color_ = plat::clBtnFace;
  plat::Font font_;
  std::string hint_;
  int32_t margin_ = 4;
  int32_t useCount_ = 0;
  plat::Color textHiColor_ = plat::clBtnHighlight;
  TWidTblAccess access_ = otxDefault;
  TWidTblAdjust adjust_ = otaDefault;
  bool showHint_ = false;
  bool tableColor_ = true, tableFont_ = true;
  TWidTextStyle textStyle_ = tsFlat;
  bool colorStale_ = false, fontStale_ = false;
};

// ---- per-cell overrides ------------------------------------------------------------

struct TWidCellOverride {
  TWidTblAccess access = otxDefault;
  TWidTblAdjust adjust = otaDefault;
  plat::Color color = plat::clNotSet;
  std::unique_ptr<plat::Font> font;
  TWidBaseTableCell* cell = nullptr;  // counted in the cell's use count
  ~TWidCellOverride();
};

class TWidTableCells {
 public:
  explicit TWidTableCells(TWidTableAncestor* table) : table_(table) {}
  // A copy of the record (defaults where none is set).
  struct Record {
    TWidTblAccess access = otxDefault;
    TWidTblAdjust adjust = otaDefault;
    plat::Color color = plat::clNotSet;
    const plat::Font* font = nullptr;
    TWidBaseTableCell* cell = nullptr;
  };
  Record Get(int32_t row, int32_t col) const;
  TWidBaseTableCell* GetCell(int32_t row, int32_t col) const { return Get(row, col).cell; }
  void SetAccess(int32_t row, int32_t col, TWidTblAccess a);
  void SetAdjust(int32_t row, int32_t col, TWidTblAdjust a);
  void SetColor(int32_t row, int32_t col, plat::Color c);
  void SetFont(int32_t row, int32_t col, const plat::Font& f);
  void SetCell(int32_t row, int32_t col, TWidBaseTableCell* cell);
  void InsertRow(int32_t r);
  void DeleteRow(int32_t r);
  void InsertCol(int32_t c);
  void DeleteCol(int32_t c);
  void ExchangeRows(int32_t r1, int32_t r2);
  void ExchangeCols(int32_t c1, int32_t c2);
  void ForgetCell(const TWidBaseTableCell* cell);
  int32_t Count() const { return count_; }
  std::function<void()> OnChange;

 private:
  using RowArray = TWidSparseArray<TWidCellOverride>;
  TWidCellOverride& Ensure(int32_t row, int32_t col);
  void Notify() {
    if (OnChange) OnChange();
  }
  void Recount();
  TWidSparseArray<RowArray> rows_;
  int32_t count_ = 0;
  TWidTableAncestor* table_;
};

// ---- string and heading cells --------------------------------------------------------

class TWidTCBaseString : public TWidBaseTableCell {
 public:
  explicit TWidTCBaseString(plat::Component* owner) : TWidBaseTableCell(owner) {}
  [[nodiscard]] bool UseASCIIZStrings() const { return asciiz_; }
  void SetUseASCIIZStrings(bool on) { Change(asciiz_, on); }
  [[nodiscard]] bool UseWordWrap() const { return wordWrap_; }
  void SetUseWordWrap(bool on) { Change(wordWrap_, on); }
  plat::NotifyEvent OnChange;

  // The text held in cell data (length-prefixed or zero-terminated),
  // never read past the span.
  std::string DataText(std::span<const uint8_t> data) const;
  void tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
               const TWidCellAttributes& attr, TCellData data) override;

 private:
  bool asciiz_ = false, wordWrap_ = false;
};

class TWidTCColHead : public TWidTCBaseString {
 public:
  explicit TWidTCColHead(plat::Component* owner);
  std::vector<std::string>& Headings() { return headings_; }
  void SetHeadings(std::vector<std::string> h);
  [[nodiscard]] bool ShowActiveCol() const { return showActiveCol_; }
  void SetShowActiveCol(bool on) { Change(showActiveCol_, on); }
  [[nodiscard]] bool ShowLetters() const { return showLetters_; }
  void SetShowLetters(bool on) { Change(showLetters_, on); }
  // Headings follow inserted, deleted and exchanged columns.
  void ColumnsChanged(int32_t col1, int32_t col2, int action);
  // The text a heading cell shows for a column.
  std::string HeadingText(int32_t col, std::span<const uint8_t> data) const;

  plat::Control* EditorWindow() override { return nullptr; }
  void HideEditor() override {}
  void ShowEditor(const plat::Rect&) override {}
  void SaveEditedData(TCellData) override {}
  void StartEditing(int32_t, int32_t, const plat::Rect&, const TWidCellAttributes&, TWidTblEditorStyle,
                    TCellData) override {}
  void StopEditing(bool, TCellData) override {}
  void tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
               const TWidCellAttributes& attr, TCellData data) override;

 private:
  std::vector<std::string> headings_;
  bool showActiveCol_ = false, showLetters_ = true;
};

// Spreadsheet letters of n >= 1: 1 A, 26 Z, 27 AA.
std::string ColumnLetters(int32_t n);

// The check-box glyphs, one holder for the program; no cell draws them.
class TGlyphResourceManager {
 public:
  static TGlyphResourceManager& instance();
  int UseCount() const { return glyphs_.front().uses; }

 private:
  TGlyphResourceManager();
  struct Entry {
    plat::Image bitmap;
    int uses = 1;
  };
  std::vector<Entry> glyphs_;
};

}  // namespace forms
