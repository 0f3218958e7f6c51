#pragma once
// The entry fields: TWidBaseEntryField runs the focus and validation
// protocol, turns keys into commands and paints; the editing itself and the
// values live in its EntryFieldModel. TWidPictureField is the field that
// forms declare.

#include <cstdint>
#include <functional>
#include <string>

#include "forms/entryfieldmodel.h"
#include "forms/widbase.h"
#include "forms/widcaret.h"

namespace forms {

// The height of an auto-sized field: the font's character height plus room
// for the border (3-D look) or for the border and a margin of a quarter of
// the smaller of the system font and the field font.
int AutoSizeHeight(int fontHeight, int borderHeight, int systemFontHeight, bool controls3d);

class TWidBaseEntryField : public TWidBase {
 public:
  explicit TWidBaseEntryField(plat::Component* owner);
  ~TWidBaseEntryField() override;

  EntryFieldModel& Model() { return model_; }
  const EntryFieldModel& Model() const { return model_; }

  // Events.
  plat::NotifyEvent OnChange;
  std::function<void(TWidBaseEntryField& sender, uint16_t code, const std::string& message)> OnError;
  std::function<void(TWidBaseEntryField& sender, uint16_t command)> OnUserCommand;
  std::function<void(TWidBaseEntryField& sender, uint16_t& code)> OnUserValidation;
  // After the field's own handling of a mouse button going down (a right
  // button has focused the field by then).
  std::function<void(TWidBaseEntryField& sender, plat::MouseEvent& e)> OnMouseDown;

  TWidColors DisabledColors, ErrorColors, HighlightColors;
  // The carets of insert and overwrite mode.
  TWidCaretPair& Carets() { return carets_; }
  TWidCaret& CaretIns() { return carets_.CaretIns; }
  TWidCaret& CaretOvr() { return carets_.CaretOvr; }
  plat::Color ControlCharColor = plat::clRed;

  // Value access (the model's, with the field's epoch and controller).
  double GetFieldAsFloat() const { return model_.GetFieldAsFloat(); }
  void SetFieldAsFloat(double v) {
    Store([&] { model_.SetFieldAsFloat(v); });
  }
  long double GetFieldAsExtended() const { return model_.GetFieldAsExtended(); }
  void SetFieldAsExtended(long double v) {
    Store([&] { model_.SetFieldAsExtended(v); });
  }
  int32_t GetFieldAsInteger() const { return model_.GetFieldAsInteger(); }
  void SetFieldAsInteger(int32_t v) {
    Store([&] { model_.SetFieldAsInteger(v); });
  }
  [[nodiscard]] bool GetFieldAsBoolean() const { return model_.GetFieldAsBoolean(); }
  void SetFieldAsBoolean(bool v) {
    Store([&] { model_.SetFieldAsBoolean(v); });
  }
  std::string GetFieldText() const { return model_.GetFieldText(); }
  void SetFieldText(const std::string& s) {
    Store([&] { model_.SetFieldText(s); });
  }
  uint16_t GetFieldValue(std::span<uint8_t> out);
  void SetFieldValue(std::span<const uint8_t> in) {
    Store([&] { model_.SetFieldValue(in); });
  }
  int32_t GetFieldAsDate() const { return model_.GetFieldAsDate(); }
  void SetFieldAsDate(int32_t d) {
    Store([&] { model_.SetFieldAsDate(d); });
  }
  void ClearField() {
    Store([&] { model_.ClearField(); });
  }
  [[nodiscard]] bool GetFieldModified() const { return model_.Modified(); }
  void SetFieldModified(bool on) { model_.SetModified(on); }
  // Keeps the current text as the reference of the modified test.
  void NoteReferenceText() { model_.SaveTextForRestore(); }
  const std::string& Text() const { return model_.Text(); }
  void SetSelection(int start, int end);
  // The whole text selected with the caret at its end: what is typed
  // replaces it (Ctrl+A, and a field entered by Tab or a click).
  void SelectWholeText();

  // The height follows the font; an explicit height switches it off.
  [[nodiscard]] bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);

  // Checks the field now (type, range, user validation); with `report` an
  // error is posted to the field. Returns the code (0 valid).
  uint16_t CheckField(bool report);
  // The validation of the closing actions: hard, reported once, the focus
  // kept in the field. True when valid.
  [[nodiscard]] bool ValidateBeforeClose();

  // True when the text reads as a valid value of the data type and range.
  [[nodiscard]] bool HoldsValidValue();
  // The edit-control operations: copying, clearing the selection, and
  // replacing the whole text as if it were pasted.
  void CopyToClipboard() { PerformCommand(ccCopy); }
  void ClearSelection();
  void SetTextByPaste(const std::string& text);
  // Marks the field changed (modified bits, OnChange) and redraws it.
  void NotifyFieldChanged(bool changed);
  // Shows or hides the caret while the field has the focus.
  void SetCaretVisible(bool visible);
  // Scrolls the text so that the caret shows and moves the screen caret.
  void PlaceCaret();
  // Performs one editing command as the keys do.
  void PerformCommand(uint16_t command, char typed = 0);
  virtual void MoveToNextControl();
  virtual void MoveToPreviousControl();

  using TWidBase::setBounds;
  void setBounds(const plat::Rect& r) override;
  void setFont(const plat::Font& f) override;
  void setVisible(bool on) override;
  void setEnabled(bool on) override;
  void paint(plat::Canvas& canvas, const plat::Rect& clip) override;
  void onKeyDown(plat::KeyEvent& e) override;
  void onChar(plat::CharEvent& e) override;
  void onMouseDown(plat::MouseEvent& e) override;
  void onMouseMove(plat::MouseEvent& e) override;
  void onDblClick(plat::MouseEvent& e) override;
  void onEnter(plat::Control* from) override;
  void onExit(plat::Control* to) override;
  void onMessage(plat::Message& m) override;
  plat::DialogCodes dialogCodes() const override { return plat::kWantArrows | plat::kWantChars; }
  [[nodiscard]] bool onDialogChar(char ch) override;

 protected:
  EntryFieldModel model_;

 private:
  template <class F>
  void Store(F f) {
    SyncModel();
    f();
    invalidate();
  }
  void Apply(const CommandOutcome& out);
  void MouseDownToCaret(plat::MouseEvent& e);
  void PostError(uint16_t code);
  // The field's OnError, else the controller's report.
  void ReportErrorNow(uint16_t code);
  int CharIndexAt(int x);
  void SyncModel();
  void FitHeight();
  TWidCaretPair carets_{*this};
  bool autoSize_ = false;
  bool fittingHeight_ = false;
  bool suppressChar_ = false;
  int firstVisible_ = 0;
};

// The picture-mask layer and the typed field: the model carries both.
class TWidPictureBase : public TWidBaseEntryField {
 public:
  using TWidBaseEntryField::TWidBaseEntryField;
};

class TWidCustomPictureField : public TWidPictureBase {
 public:
  explicit TWidCustomPictureField(plat::Component* owner);
  uint8_t DataType() const { return model_.DataType(); }
  void SetDataType(uint8_t t);
  const std::string& PictureMask() const { return model_.PictureMask(); }
  void SetPictureMask(const std::string& m);
  uint16_t MaxLength() const { return model_.MaxLength(); }
  void SetMaxLength(uint16_t n);
  [[nodiscard]] bool InitDateTime() const { return initDateTime_; }
  void SetInitDateTime(bool on);
  // The steps of ccInc/ccDec (wrap on, amount +-1).
  void StepValueUp();
  void StepValueDown();
  // Copies the settings of another picture field (data type first).
  void Assign(const TWidCustomPictureField& other);

 private:
  bool initDateTime_ = false;
};

class TWidPictureField : public TWidCustomPictureField {
 public:
  using TWidCustomPictureField::TWidCustomPictureField;
};

}  // namespace forms
