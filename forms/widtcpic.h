#pragma once
// The editing cells: the entry-field cell ancestor and its picture-field
// cell, whose editor is a picture field moved over the cell, and the string
// cell edited through a single-line edit control. Both route the keys of
// their editors through the table's key filter, so moving keys move between
// cells, and tell the table when the focus enters or leaves an editor.

#include <cstdint>
#include <memory>
#include <vector>

#include "forms/widentry.h"
#include "forms/widtcell.h"
#include "platform/controls.h"

namespace forms {

class TWidTCBaseEntryField;
class TWidTCCustomString;

// The picture-field editor of a cell.
class TWidTCPictureFieldEdit : public TWidPictureField {
 public:
  explicit TWidTCPictureFieldEdit(plat::Component* owner) : TWidPictureField(owner) {}
  TWidTCBaseEntryField* CellOwner = nullptr;
  void onKeyDown(plat::KeyEvent& e) override;
  void onChar(plat::CharEvent& e) override;
  void MoveToNextControl() override;
  void MoveToPreviousControl() override;
  plat::DialogCodes dialogCodes() const override;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
  // A double click on the cell being edited is the table's double click too.
  void onDblClick(plat::MouseEvent& e) override;
};

// A cell edited through an entry field: one field edits, a second formats
// the values for painting. The value travels through a buffer of the
// field's value size; cell data smaller than that raises EWidTable.
class TWidTCBaseEntryField : public TWidTCBaseString {
 public:
  explicit TWidTCBaseEntryField(plat::Component* owner);
  ~TWidTCBaseEntryField() override;

  TWidPictureField* EditField() const { return edit_.get(); }

  // Forwarded properties (‡ also to the painting field).
  [[nodiscard]] bool AutoAdvanceChar() const;
  void SetAutoAdvanceChar(bool on);
  [[nodiscard]] bool AutoAdvanceLeftRight() const;
  void SetAutoAdvanceLeftRight(bool on);
  uint16_t MaxLength() const;
  void SetMaxLength(uint16_t n);
  uint8_t DecimalPlaces() const;
  void SetDecimalPlaces(uint8_t n);
  [[nodiscard]] bool RightJustify() const;
  void SetRightJustify(bool on);
  [[nodiscard]] bool TrimBlanks() const;
  void SetTrimBlanks(bool on);
  std::string RangeLo() const;
  void SetRangeLo(const std::string& t);
  std::string RangeHi() const;
  void SetRangeHi(const std::string& t);

  plat::NotifyEvent OnChange, OnEnter, OnExit;
  std::function<void(TWidBaseEntryField&, uint16_t, const std::string&)> OnError;
  std::function<void(TWidBaseEntryField&, uint16_t&)> OnUserValidation;

  // The cell's value size in bytes.
  uint16_t DataSize() const;
  // Applies a setting to both fields.
  template <class F>
  void Both(F f) {
    if (edit_) f(*edit_);
    if (paint_) f(*paint_);
  }

  plat::Control* EditorControl() override { return edit_.get(); }
  plat::Control* EditorWindow() override;
  void HideEditor() override;
  void ShowEditor(const plat::Rect& rect) override;
  [[nodiscard]] bool MayStopEditing(bool saveValue) override;
  void SaveEditedData(TCellData data) override;
  void StartEditing(int32_t row, int32_t col, const plat::Rect& rect, const TWidCellAttributes& attr,
                    TWidTblEditorStyle style, TCellData data) override;
  void StopEditing(bool saveValue, TCellData data) override;
  void tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
               const TWidCellAttributes& attr, TCellData data) override;

 protected:
  virtual std::unique_ptr<TWidPictureField> CreateEditorControl() = 0;
  // Creates both fields (the subclass's constructor calls it).
  void CreateFields();

 private:
  void CheckCapacity(TCellData data) const;
  std::unique_ptr<TWidPictureField> edit_, paint_;
  std::vector<uint8_t> buffer_;
  bool editing_ = false;
};

class TWidTCCustomPictureField : public TWidTCBaseEntryField {
 public:
  explicit TWidTCCustomPictureField(plat::Component* owner);
  uint8_t DataType() const;
  void SetDataType(uint8_t t);
  std::string PictureMask() const;
  void SetPictureMask(const std::string& m);
  int32_t Epoch() const;
  void SetEpoch(int32_t e);

 protected:
  std::unique_ptr<TWidPictureField> CreateEditorControl() override;
};

class TWidTCPictureField : public TWidTCCustomPictureField {
 public:
  using TWidTCCustomPictureField::TWidTCCustomPictureField;
};

// ---- string cell ----------------------------------------------------------------

class TWidTCStringEdit : public plat::Edit {
 public:
  explicit TWidTCStringEdit(plat::Component* owner) : plat::Edit(owner) {}
  TWidTCCustomString* CellOwner = nullptr;
  void onKeyDown(plat::KeyEvent& e) override;
  void onChar(plat::CharEvent& e) override;
  plat::DialogCodes dialogCodes() const override;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
};

class TWidTCCustomString : public TWidTCBaseString {
 public:
  explicit TWidTCCustomString(plat::Component* owner) : TWidTCBaseString(owner) {}
  ~TWidTCCustomString() override;
  // 0: no limit but the data's capacity.
  uint16_t MaxLength() const { return maxLength_; }
  void SetMaxLength(uint16_t n) { maxLength_ = n; }
  bool AutoAdvanceChar = false;
  bool AutoAdvanceLeftRight = false;
  TWidTCStringEdit* Editor() const { return editor_.get(); }

  plat::Control* EditorControl() override { return editor_.get(); }
  plat::Control* EditorWindow() override { return editor_.get(); }
  void HideEditor() override;
  void ShowEditor(const plat::Rect& rect) override;
  void SaveEditedData(TCellData data) override;
  void StartEditing(int32_t row, int32_t col, const plat::Rect& rect, const TWidCellAttributes& attr,
                    TWidTblEditorStyle style, TCellData data) override;
  void StopEditing(bool saveValue, TCellData data) override;
  void SelectEditorText() override;

 private:
  void DisposeEditor();
  std::unique_ptr<TWidTCStringEdit> editor_;
  uint16_t maxLength_ = 0;
  size_t capacity_ = 255;
};

class TWidTCString : public TWidTCCustomString {
 public:
  using TWidTCCustomString::TWidTCCustomString;
};

}  // namespace forms
