#pragma once
// The editing model of a picture field, free of any window: edit text under
// a picture mask, caret and selection, data type, range, value transfer,
// validation and the editing commands. The entry-field controls wrap one
// model each; everything that does not need a window is decided here.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "forms/widcmds.h"
#include "forms/widintl.h"
#include "forms/widsupport.h"
#include "forms/widvalues.h"

namespace forms {

// State bits of an entry field.
enum : uint32_t {
  efLeftAfterError = 0x1,
  efMarkedInvalid = 0x2,
  efMouseEntry = 0x4,
  efErrorPendingOnEntry = 0x8,
  efValidating = 0x10,
  efModified = 0x20,
  efEverModified = 0x40,
  efHexMask = 0x100,
  efOctalMask = 0x200,
  efBinaryMask = 0x400,
  efNumericField = 0x800,
  efCreated = 0x2000,
  efFocused = 0x4000,
  efFocusToNowhere = 0x8000,
  efErrorReportedOnExit = 0x10000,
  efInsertMode = 0x20000,
  efAltNumpad = 0x80000,
  efTakeNextChar = 0x100000,
  efStoringValue = 0x200000,
  efReadingValue = 0x400000,
  efStoreBlocked = 0x800000,
  efNoUserValidation = 0x1000000,
};
inline constexpr uint32_t kInitialFieldState = 0x00120000;

// Mask position kinds.
enum : uint8_t { kLiteral = 0, kEditable = 1, kSemiLiteral = 2 };

// What a command did, for the control to act on.
struct CommandOutcome {
  bool textChanged = false;
  bool redraw = false;
  bool beep = false;
  bool moveNext = false;  // focus leaves for the next control
  bool movePrev = false;
  bool toggleInsert = false;
  std::optional<std::string> clipboard;  // text to put on the clipboard
};

class EntryFieldModel {
 public:
  EntryFieldModel();

  // --- properties with rules -------------------------------------------
  uint8_t DataType() const { return dataType_; }
  void SetDataType(uint8_t t);  // raises EWidException above 15
  const std::string& PictureMask() const { return mask_; }
  void SetPictureMask(const std::string& mask);
  uint16_t MaxLength() const { return maxLength_; }
  void SetMaxLength(uint16_t n);  // 1..255, not below the mask length; other values are ignored
  int32_t Epoch() const { return epoch_; }
  void SetEpoch(int32_t e);        // 0 or 1600..3999
  int32_t ControllerEpoch = 1970;  // the epoch of the field's controller
  int32_t EffectiveEpoch() const { return epoch_ != 0 ? epoch_ : ControllerEpoch; }
  [[nodiscard]] bool RightJustify() const { return rightJustify_; }
  void SetRightJustify(bool on);
  [[nodiscard]] bool TrimBlanks() const { return trimBlanks_; }
  void SetTrimBlanks(bool on);
  [[nodiscard]] bool ArrowIncDec() const { return arrowIncDec_; }
  void SetArrowIncDec(bool on);
  [[nodiscard]] bool AutoAdvanceUpDown() const { return autoAdvanceUpDown_; }
  void SetAutoAdvanceUpDown(bool on);
  [[nodiscard]] bool ForceInsert() const { return forceInsert_; }
  void SetForceInsert(bool on);
  [[nodiscard]] bool ForceOvertype() const { return forceOvertype_; }
  void SetForceOvertype(bool on);
  [[nodiscard]] bool InsertModeForced() const { return forceInsert_ || forceOvertype_; }
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);
  int32_t TextMargin() const { return textMargin_; }
  void SetTextMargin(int32_t m);

  // Plain properties.
  bool AutoAdvanceChar = false;
  bool AutoAdvanceLeftRight = false;
  bool AutoSelect = true;
  bool BeepOnError = false;
  bool CaretToEnd = true;
  uint8_t DecimalPlaces = 0;
  bool InputRequired = false;
  bool InsertPushes = true;
  char PadChar = ' ';
  bool PasswordMode = false;
  bool ReadOnly = false;
  bool RightAlign = false;
  bool SoftValidation = false;
  bool StripLiterals = false;
  bool Uninitialized = false;
  uint8_t ZeroDisplay = 0;
  double ZeroDisplayValue = 0;
  bool Visible = true;    // mirrored from the control
  bool Enabled = true;    // mirrored from the control
  uint8_t FieldKind = 1;  // 0 simple, 1 picture, 2 numeric

  const TWidIntlSup* Intl = &DefaultIntlSup();
  const TWidUserData* UserData = &DefaultUserData();

  // --- text, caret, selection, state ---------------------------------------
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);  // the engine's text setter (dates and times parse)
  int Caret() const { return caret_; }
  int SelStart() const { return selStart_; }
  int SelEnd() const { return selEnd_; }
  [[nodiscard]] bool HasSelection() const { return selStart_ != selEnd_; }
  void SetSelection(int start, int end);  // each end cut to the text length; end 255 selects to the end
  void SetCaretPosition(int pos);
  uint32_t State() const { return state_; }
  void SetStateBits(uint32_t bits, bool on) { state_ = on ? state_ | bits : state_ & ~bits; }
  [[nodiscard]] bool Modified() const { return state_ & efModified; }
  void SetModified(bool on);
  uint16_t LastError() const { return lastError_; }
  [[nodiscard]] bool InsertMode() const { return state_ & efInsertMode; }
  void SetInsertMode(bool on) { SetStateBits(efInsertMode, on); }
  // The insert mode on entry: the forced one, else the preferred one.
  void TakeInsertMode(bool preferred) { SetInsertMode(forceInsert_ || (!forceOvertype_ && preferred)); }

  // --- mask engine ---------------------------------------------------------
  const std::vector<uint8_t>& MaskFlags() const { return flags_; }
  [[nodiscard]] bool AllEditable() const { return allEditable_; }
  int SemiLiteralCount() const { return semiLiterals_; }
  int FirstEditable() const;
  int LastEditable() const;
  int EndOfText() const;
  void CaretToStart();
  void CaretToEndOfText();
  void InitialCaret() { CaretToEnd ? CaretToEndOfText() : CaretToStart(); }
  [[nodiscard]] bool IsEmpty() const;
  // The text as drawn (control characters visible, zero display, pad and
  // password characters); `focused` tells whether the field has the focus.
  std::string DisplayText(bool focused) const;
  void AlignDecimal();
  std::string StripMaskText(const std::string& text) const;
  std::string StripMaskText() const { return StripMaskText(text_); }
  std::string FormatIntoMask(const std::string& valueText) const;
  std::string RemoveLiterals(const std::string& text) const;
  void CleanSemiLiterals();

  // --- values --------------------------------------------------------------
  // Reads the text as a value; the error code (0 valid, 257/259/260) on failure.
  uint16_t GetValue(FieldValue& out) const;
  void PutValue(const FieldValue& v);
  uint16_t ValueSize() const { return forms::ValueSize(dataType_, maxLength_); }
  // Binary transfer (flag 1 / 2 of the transfer slot); the span carries the capacity.
  uint16_t GetFieldValue(std::span<uint8_t> out);
  void SetFieldValue(std::span<const uint8_t> in);

  double GetFieldAsFloat() const;
  void SetFieldAsFloat(double v);
  long double GetFieldAsExtended() const;
  void SetFieldAsExtended(long double v);
  int32_t GetFieldAsInteger() const;
  void SetFieldAsInteger(int32_t v);
  [[nodiscard]] bool GetFieldAsBoolean() const;
  void SetFieldAsBoolean(bool v);
  std::string GetFieldText() const;  // string fields: the value in code page 437
  void SetFieldText(const std::string& s);
  int32_t GetFieldAsDate() const;  // -1 for no (or no valid) date
  void SetFieldAsDate(int32_t d);
  void SetFieldAsTime(int32_t t);
  void ClearField();

  // Range limits; RangeLo == RangeHi means the type's default range.
  FieldValue RangeLo() const { return rangeLo_; }
  FieldValue RangeHi() const { return rangeHi_; }
  void SetRange(const FieldValue& lo, const FieldValue& hi);
  void SetDefaultRange();
  // The range of a date or time field in force: the type's limits while
  // RangeHi is 0.
  std::pair<int64_t, int64_t> DateTimeRange() const;
  std::string RangeLoText() const { return RangeText(rangeLo_); }
  std::string RangeHiText() const { return RangeText(rangeHi_); }
  // EInvalidRangeValue when the text does not convert.
  void SetRangeLoText(const std::string& text) { rangeLo_ = ParseRangeText(text); }
  void SetRangeHiText(const std::string& text) { rangeHi_ = ParseRangeText(text); }
  // The value a cleared field holds.
  FieldValue EmptyValue() const;

  // --- validation ----------------------------------------------------------
  // The type check of the current text: 0 or an error code. With `reformat`
  // a valid number, date or time is written back in its formatted form.
  uint16_t TypeCheck(bool reformat);
  // Exit validation without the report (the control posts it): returns the
  // error code, 0 when valid; `soft` allows a soft result.
  uint16_t ValidateField(bool soft, bool focused);
  // User validation hook (32768 and up for user errors).
  std::function<uint16_t(const std::string& text)> OnUserValidation;

  // --- editing -------------------------------------------------------------
  // Applies one command; `typed` is the character of ccTypedChar, `paste` the
  // clipboard text of ccPaste (a NUL in it stands for a character the window
  // code page lacks, refused like any character the field cannot take). `focused` tells whether the field has
  // the focus.
  CommandOutcome Perform(uint16_t command, char typed = 0, const std::string& paste = {},
                         bool focused = true);
  // A stripped value text as a 32-bit integer in the mask's base (blank
  // reads as 0; decimal texts may carry a "0x" prefix). False when it does
  // not convert.
  [[nodiscard]] bool FieldTextToLong(const std::string& text, int32_t& out) const;
  // Copies the settings of another picture field (data type first).
  void AssignFrom(const EntryFieldModel& other);
  // Steps the value (ccInc/ccDec): false when nothing changed.
  [[nodiscard]] bool StepValue(bool wrap, double amount, bool focused);
  // Text of the selection for the clipboard (control characters kept).
  std::string SelectionClipboardText() const;
  // Focus bookkeeping that needs no window.
  void OnGainFocus();
  void OnLoseFocus();
  void SaveTextForRestore() {
    savedText_ = text_;
    hasSaved_ = true;
  }
  [[nodiscard]] bool Restore();

 private:
  void RebuildFlags();
  void ApplyPropertyRules();
  void EnsureFullText();
  std::string Template() const;
  [[nodiscard]] bool IsEditable(int pos) const {
    return pos >= 0 && pos < static_cast<int>(flags_.size()) && flags_[pos] == kEditable;
  }
  [[nodiscard]] bool IsNonLiteral(int pos) const {
    return pos >= 0 && pos < static_cast<int>(flags_.size()) && flags_[pos] != kLiteral;
  }
  int NextEditable(int pos) const;
  int PrevEditable(int pos) const;
  std::pair<int, int> RunAt(int pos) const;  // [start, end) of the editable run around pos
  void DeleteSelection();
  // The text, caret, selection and state bits an edit may have to undo.
  struct EditState {
    std::string text;
    int caret, anchor, selStart, selEnd;
    uint32_t state;
  };
  EditState SaveEditState() const;
  void RestoreEditState(const EditState& s);
  bool TypeChar(char c, CommandOutcome& out);
  [[nodiscard]] bool PlaceTypedChar(char c, bool literal, CommandOutcome& out);
  [[nodiscard]] bool IsNumericMask() const;
  int DecimalPointPos() const;
  void AlignIntegerPart(int decimalPoint);
  std::string RangeText(const FieldValue& limit) const;
  // The range in force: the type's limits while RangeLo == RangeHi.
  std::pair<int64_t, int64_t> IntegerRange() const;
  std::pair<long double, long double> FloatRange() const;
  FieldValue ParseRangeText(const std::string& text) const;
  int MaskDecimals() const;
  void MarkChanged(CommandOutcome& out);
  void MoveCaret(int pos, bool extend);
  // The caret at `pos` with no selection (no clamping).
  void PlaceCaretAt(int pos) { caret_ = anchor_ = selStart_ = selEnd_ = pos; }
  void ShiftLeftInRun(int pos);
  char MaskCharAt(int pos) const { return pos < static_cast<int>(mask_.size()) ? mask_[pos] : ' '; }
  [[nodiscard]] bool StepInteger(bool wrap, double amount);
  [[nodiscard]] bool StepFloat(bool wrap, double amount);
  [[nodiscard]] bool StepDate(bool wrap, double amount);
  [[nodiscard]] bool StepTime(bool wrap, double amount);
  [[nodiscard]] bool StepChar(bool wrap, double amount);
  char UnitAtCaret() const;
  std::optional<long double> ParseDecimalForDisplay() const;
  std::string FormatIntoMaskChecked(const std::string& valueText, bool& fits) const;

  uint8_t dataType_ = pftString;
  std::string mask_ = "XXXXXXXXXXXXXXX";
  uint16_t maxLength_ = 15;
  int32_t epoch_ = 0;
  bool rightJustify_ = false, trimBlanks_ = true, arrowIncDec_ = false, autoAdvanceUpDown_ = false;
  bool forceInsert_ = false, forceOvertype_ = false;
  char passwordChar_ = '*';
  int32_t textMargin_ = 2;

  std::string text_;
  int caret_ = 0, anchor_ = 0, selStart_ = 0, selEnd_ = 0;
  uint32_t state_ = kInitialFieldState;
  uint16_t lastError_ = 0;
  std::vector<uint8_t> flags_;
  bool allEditable_ = true;
  int semiLiterals_ = 0;
  bool needsRedisplay_ = false;
  bool ctrlCharNext_ = false;
  FieldValue rangeLo_ = std::string(), rangeHi_ = std::string();
  std::string savedText_;
  bool hasSaved_ = false;
};

}  // namespace forms
