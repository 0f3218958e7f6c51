#pragma once
// The array editor: a column of equally tall rows, one per item of the
// caller's array, edited one at a time through a picture field that sits on
// the active row. The editor owns no data: OnGetItem answers the storage of
// an item as a span with its capacity, or none; the cell field converts
// between that storage and its text and never writes past it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "forms/entryform.h"
#include "forms/widbase.h"
#include "forms/widentry.h"
#include "forms/widtcell.h"

namespace forms {

class TWidBaseArrayEditor;

// The in-place field: row-moving keys move the editor.
class TPictureCellField : public TWidPictureField {
 public:
  explicit TPictureCellField(TWidBaseArrayEditor& editor);
  void onKeyDown(plat::KeyEvent& e) override;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;

 private:
  TWidBaseArrayEditor& editor_;
};

using TGetItemEvent = std::function<void(plat::Component& sender, int32_t index, TCellData& value)>;
using TGetItemColorEvent =
    std::function<void(plat::Component& sender, int32_t index, plat::Color& fg, plat::Color& bg)>;
using TSelectEvent = std::function<void(plat::Component& sender, int32_t newIndex)>;

class TWidBaseArrayEditor : public TWidBase {
 public:
  explicit TWidBaseArrayEditor(plat::Component* owner);
  ~TWidBaseArrayEditor() override;

  int32_t ActiveItem() const { return active_; }
  int32_t TopItem() const { return top_; }
  int32_t VisibleRows() const { return visibleRows_; }
  int32_t NumItems() const { return numItems_; }
  // The items the form has; the editor shows at least its visible rows.
  void SetNumItems(int32_t n);
  int32_t RowHeight() const { return rowHeight_; }
  void SetRowHeight(int32_t h);
  int32_t TextMargin() const { return textMargin_; }
  void SetTextMargin(int32_t m);
  [[nodiscard]] bool DrawLines() const { return drawLines_; }
  void SetDrawLines(bool on);
  plat::Color LineColor() const { return lineColor_; }
  void SetLineColor(plat::Color c);
  [[nodiscard]] bool RightAlign() const { return rightAlign_; }
  void SetRightAlign(bool on);
  [[nodiscard]] bool UseScrollBar() const { return useScrollBar_; }
  void SetUseScrollBar(bool on);
  int32_t ScrollDivisor() const { return divisor_; }
  int32_t ScrollMax() const { return scrollMax_; }

  TGetItemEvent OnGetItem;
  TGetItemColorEvent OnGetItemColor;
  TSelectEvent OnSelect;

  TPictureCellField& CellField() { return *cell_; }

  virtual void LoadItem(int32_t index) = 0;
  virtual void DoOnGetItemColor(int32_t index, plat::Color& fg, plat::Color& bg);
  virtual void SelectItem(int32_t index) = 0;
  // The text a row shows.
  virtual std::string GetItemText(int32_t index) = 0;
  // Saves the active item when the field was modified: 0 or the error code.
  virtual uint16_t SaveActiveItem() = 0;
  virtual void DoOnSelect(int32_t index);
  // Saves a modified active item without a report (leaving, closing).
  void SaveSilently();
  // The focus entered the editor with its cell field, or left both.
  virtual void FocusEntered() {}
  virtual void FocusLeft(plat::Control* to) {}

  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;
  void onResize() override;
  void onVScroll(plat::ScrollCode code, int pos) override;
  void onMouseDown(plat::MouseEvent& e) override;
  void onEnter(plat::Control* from) override;
  void setEnabled(bool on) override;
  void setFont(const plat::Font& f) override;

 protected:
  friend class TPictureCellField;
  bool ScrollIntoView(int32_t index);
  void UpdateScrollRange();
  void UpdateThumb();
  void RepaintAfterMove(bool scrolled, int32_t oldIndex, int32_t newIndex);
  void ApplyActiveColors();
  void LayoutCellField();
  int32_t LastItem() const { return numItems_ - 1; }
  // Items the form declared (OnGetItem is asked only below it).
  int32_t declaredItems_ = 0;
  int32_t active_ = 0;
  std::unique_ptr<TPictureCellField> cell_;

 private:
  int32_t numItems_ = 0;
  int32_t rowHeight_ = 17;
  int32_t textMargin_ = 2;
  int32_t top_ = 0;
  int32_t visibleRows_ = 0;
  int32_t divisor_ = 1;
  int32_t scrollMax_ = 0;
  bool drawLines_ = false;
  plat::Color lineColor_ = plat::clSilver;
  bool rightAlign_ = false;
  bool useScrollBar_ = true;
};

class TWidPictureArrayEditor : public TWidBaseArrayEditor {
 public:
  explicit TWidPictureArrayEditor(plat::Component* owner);
  uint8_t DataType() const { return cell_->DataType(); }
  void SetDataType(uint8_t t);
  uint16_t MaxLength() const { return cell_->MaxLength(); }
  void SetMaxLength(uint16_t n);
  const std::string& PictureMask() const { return cell_->PictureMask(); }
  void SetPictureMask(const std::string& m);
  uint8_t DecimalPlaces() const { return cell_->Model().DecimalPlaces; }
  void SetDecimalPlaces(uint8_t n);
  std::string RangeLo() const { return cell_->Model().RangeLoText(); }
  void SetRangeLo(const std::string& t) { cell_->Model().SetRangeLoText(t); }
  std::string RangeHi() const { return cell_->Model().RangeHiText(); }
  void SetRangeHi(const std::string& t) { cell_->Model().SetRangeHiText(t); }

  void LoadItem(int32_t index) override;
  void SelectItem(int32_t index) override;
  std::string GetItemText(int32_t index) override;
  uint16_t SaveActiveItem() override;

 private:
  // The storage of an item, checked against the value size.
  TCellData ItemStorage(int32_t index);
  TCellData storage_;
  EntryFieldModel painter_;  // formats the other rows
};

namespace entryform {

// The entry form's array editor: tells the form when the focus enters or
// leaves it (InArrayEditor), calls ArrayEditorValidated after every check
// of the active item, and keeps a modified item when the form closes.
class TWidPictureArrayEditor : public forms::TWidPictureArrayEditor, public ClosingSaver {
 public:
  using forms::TWidPictureArrayEditor::TWidPictureArrayEditor;
  uint16_t SaveActiveItem() override;
  void SaveBeforeClose() override { SaveSilently(); }
  void FocusEntered() override;
  void FocusLeft(plat::Control* to) override;

 private:
  bool inside_ = false;
};

}  // namespace entryform

}  // namespace forms
