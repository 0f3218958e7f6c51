/*
 * Provides the picture-field and string cells of a table, together with the editor controls they
 * place over a cell. An entry-field cell keeps two fields, one to edit in and one to paint with,
 * while a string cell makes a new editor at every StartEditing. StartEditing loads the cell data
 * into the editor, MayStopEditing can refuse to end the edit, and StopEditing saves through
 * SaveEditedData before it lets the editor go. The editors put key presses to the cell's FilterKey
 * and post the table's keys, like their own focus changes, to the table as messages.
 */
#include "forms/widtcpic.h"

#include <algorithm>
#include <cstring>

#include "forms/widtable.h"
#include "platform/application.h"

namespace forms {

namespace {
// Posted rather than called, so the table learns of the focus change after the editor's handler
// has run. The code is 0 except when a picture field loses focus, where it carries the field's
// last error. A cell without a table reports nothing.
void NoteFocus(TWidBaseTableCell* cell, uint32_t id, plat::Control* other, intptr_t code) {
  if (!cell || !cell->Table()) return;
  plat::Message m{id, code, 0};
  m.wCtl = other;
  plat::Application::instance().postMessage(*cell->Table(), m);
}
// Tab and Enter normally serve dialog navigation. The editor claims them only when the table's
// options turn them into arrow movements, because otherwise they would never reach FilterKey.
plat::DialogCodes CellDialogCodes(plat::DialogCodes base, const TWidBaseTableCell* cell) {
  if (!cell) return base;
  if (cell->TableHasTabToArrow()) base |= plat::kWantTab;
  if (cell->TableHasEnterToArrow()) base |= plat::kWantAllKeys;
  return base;
}
// Dresses the editor in the attributes resolved for this one cell, so it matches what was painted
// there. The font is copied because the text colour travels separately in attr. The editor is not
// made visible here; that is left to ShowEditor.
void PlaceEditor(plat::Control& ed, TWidBaseTableCell& cell, const plat::Rect& rect,
                 const TWidCellAttributes& attr) {
  if (TWidTableAncestor* t = cell.Table()) ed.setParent(t);
  plat::Font f = attr.font;
  f.setColor(attr.textColor);
  ed.setFont(f);
  ed.setColor(attr.color);
  ed.setBounds(rect);
  ed.setHint(cell.Hint());
  ed.setShowHint(cell.ShowHint());
  ed.setTabStop(false);
}
}  // namespace

// ---- picture-field editor ----------------------------------------------------------

void TWidTCPictureFieldEdit::onKeyDown(plat::KeyEvent& e) {
  // Without an owner the answer is kfEditorKeeps, so the branches below that use CellOwner are
  // reached only when it is set.
  const int answer = CellOwner ? CellOwner->FilterKey(e) : kfEditorKeeps;
  if (answer == kfTableKey) {
    CellOwner->PostKeyToTable(e.vk, e.shift);
    e.handled = true;
    return;
  }
  if (answer == kfTableMove) {
    switch (e.vk) {
      case plat::VK_PRIOR:
      case plat::VK_NEXT:
      case plat::VK_END:
      case plat::VK_HOME:
      case plat::VK_UP:
      case plat::VK_DOWN:
        // A vertical or page movement leaves the cell, so the field must validate first. If
        // CheckField reports an error the key is not posted and goes to the picture field below,
        // as do left and right.
        if (CheckField(true) == 0) {
          CellOwner->PostKeyToTable(e.vk, e.shift);
          e.handled = true;
          return;
        }
        break;
      default:
        break;
    }
  }
  TWidPictureField::onKeyDown(e);
}

void TWidTCPictureFieldEdit::onChar(plat::CharEvent& e) {
  // The Tab key is dealt with as a key press; its character is swallowed so that it is not typed
  // into the field.
  if (e.ch == '\t') {
    e.handled = true;
    return;
  }
  TWidPictureField::onChar(e);
}

void TWidTCPictureFieldEdit::MoveToNextControl() {
  // Leaving the field forwards means moving one cell to the right in the table, not to the next
  // control of the form.
  if (CellOwner) CellOwner->PostKeyToTable(plat::VK_RIGHT);
}

void TWidTCPictureFieldEdit::MoveToPreviousControl() {
  if (CellOwner) CellOwner->PostKeyToTable(plat::VK_LEFT);
}

plat::DialogCodes TWidTCPictureFieldEdit::dialogCodes() const {
  return CellDialogCodes(TWidPictureField::dialogCodes(), CellOwner);
}

void TWidTCPictureFieldEdit::onEnter(plat::Control* from) {
  TWidPictureField::onEnter(from);
  NoteFocus(CellOwner, kMsgEditorGotFocus, from, 0);
}

void TWidTCPictureFieldEdit::onExit(plat::Control* to) {
  TWidPictureField::onExit(to);
  NoteFocus(CellOwner, kMsgEditorLostFocus, to, Model().LastError());
}

void TWidTCPictureFieldEdit::onDblClick(plat::MouseEvent& e) {
  TWidPictureField::onDblClick(e);
  // The double-click event belongs to TWidCustomTable, hence the cast from the cell's table link.
  // Its handler receives the table as sender, not the editor.
  auto* table = CellOwner ? dynamic_cast<TWidCustomTable*>(CellOwner->Table()) : nullptr;
  if (table && table->OnDblClick) table->OnDblClick(*table);
}

// ---- entry-field cell -------------------------------------------------------------------

TWidTCBaseEntryField::TWidTCBaseEntryField(plat::Component* owner) : TWidTCBaseString(owner) {
  SetColor(plat::clWindow);
}

TWidTCBaseEntryField::~TWidTCBaseEntryField() = default;

// Must run from a constructor of the class that implements CreateEditorControl: a virtual call
// made while the base is being constructed would not reach the override. Until it has run, the
// getters answer with defaults and DataSize is 0.
void TWidTCBaseEntryField::CreateFields() {
  edit_ = CreateEditorControl();
  paint_ = CreateEditorControl();
  edit_->setVisible(false);
  paint_->setVisible(false);
}

bool TWidTCBaseEntryField::AutoAdvanceChar() const {
  return edit_ && edit_->Model().AutoAdvanceChar;
}
void TWidTCBaseEntryField::SetAutoAdvanceChar(bool on) {
  // Only the editing field is set, since paint_ takes no keys. Settings that change how a value is
  // displayed go through Both instead.
  if (edit_) edit_->Model().AutoAdvanceChar = on;
}
bool TWidTCBaseEntryField::AutoAdvanceLeftRight() const {
  return edit_ && edit_->Model().AutoAdvanceLeftRight;
}
void TWidTCBaseEntryField::SetAutoAdvanceLeftRight(bool on) {
  if (edit_) edit_->Model().AutoAdvanceLeftRight = on;
}
uint16_t TWidTCBaseEntryField::MaxLength() const {
  return edit_ ? edit_->MaxLength() : 0;
}
void TWidTCBaseEntryField::SetMaxLength(uint16_t n) {
  Both([n](TWidPictureField& f) { f.SetMaxLength(n); });
}
uint8_t TWidTCBaseEntryField::DecimalPlaces() const {
  return edit_ ? edit_->Model().DecimalPlaces : 0;
}
void TWidTCBaseEntryField::SetDecimalPlaces(uint8_t n) {
  Both([n](TWidPictureField& f) { f.Model().DecimalPlaces = n; });
}
bool TWidTCBaseEntryField::RightJustify() const {
  return edit_ && edit_->Model().RightJustify();
}
void TWidTCBaseEntryField::SetRightJustify(bool on) {
  Both([on](TWidPictureField& f) { f.Model().SetRightJustify(on); });
}
bool TWidTCBaseEntryField::TrimBlanks() const {
  return edit_ && edit_->Model().TrimBlanks();
}
void TWidTCBaseEntryField::SetTrimBlanks(bool on) {
  Both([on](TWidPictureField& f) { f.Model().SetTrimBlanks(on); });
}
std::string TWidTCBaseEntryField::RangeLo() const {
  return edit_ ? edit_->Model().RangeLoText() : std::string();
}
void TWidTCBaseEntryField::SetRangeLo(const std::string& t) {
  if (edit_) edit_->Model().SetRangeLoText(t);
}
std::string TWidTCBaseEntryField::RangeHi() const {
  return edit_ ? edit_->Model().RangeHiText() : std::string();
}
void TWidTCBaseEntryField::SetRangeHi(const std::string& t) {
  if (edit_) edit_->Model().SetRangeHiText(t);
}

// The size in bytes of one value. It sets the length of buffer_ and the least capacity that
// non-empty cell data must have.
uint16_t TWidTCBaseEntryField::DataSize() const {
  return edit_ ? edit_->Model().ValueSize() : 0;
}

// Empty data passes, as it stands for a cell without storage. With an 8-byte value, a span of 6
// throws and one of 10 is accepted, with only its first 8 bytes used.
void TWidTCBaseEntryField::CheckCapacity(TCellData data) const {
  // Nothing is written past the caller's storage.
  if (!data.empty() && data.size() < DataSize()) throw EWidTable("cell data smaller than the cell's value");
}

// The field outlives the edit, so editing_ and not the pointer decides whether there is an editor
// window.
plat::Control* TWidTCBaseEntryField::EditorWindow() {
  return editing_ ? edit_.get() : nullptr;
}

void TWidTCBaseEntryField::HideEditor() {
  HideEditorControl(edit_.get());
}

void TWidTCBaseEntryField::ShowEditor(const plat::Rect& rect) {
  ShowEditorControl(edit_.get(), rect);
}

// Asked before StopEditing, which does not validate by itself. A cell that is not being edited
// always agrees.
bool TWidTCBaseEntryField::MayStopEditing(bool saveValue) {
  if (!edit_ || !editing_) return true;
  if (!saveValue) {
    (void)edit_->Model().Restore();  // nothing saved: the text stays
    edit_->invalidate();
    return true;
  }
  // An error still pending refuses the stop at once, without checking the field a second time.
  if (TWidController* c = edit_->Controller(); c && c->ErrorPending) return false;
  return edit_->CheckField(true) == 0;
}

void TWidTCBaseEntryField::StartEditing(int32_t, int32_t, const plat::Rect& rect,
                                        const TWidCellAttributes& attr, TWidTblEditorStyle, TCellData data) {
  if (!edit_) return;
  // Checked before any state changes, so a throw leaves buffer_ and editing_ as they were.
  CheckCapacity(data);
  // Empty data leaves the buffer all zero, and the edit then starts from that value.
  buffer_.assign(DataSize(), 0);
  if (!data.empty()) std::copy_n(data.begin(), buffer_.size(), buffer_.begin());
  PlaceEditor(*edit_, *this, rect, attr);
  // MayStopEditing reads ErrorPending from this same controller.
  if (TWidTableAncestor* t = Table()) edit_->SetController(t->Controller());
  edit_->SetFieldValue(buffer_);
  // The reference text is noted and the modified flag cleared after the value is set, so that
  // loading does not count as a change by the user.
  edit_->NoteReferenceText();
  edit_->SetFieldModified(false);
  edit_->OnChange = OnChange;
  edit_->OnError = OnError;
  edit_->OnUserValidation = OnUserValidation;
  editing_ = true;
}

void TWidTCBaseEntryField::SaveEditedData(TCellData data) {
  if (!edit_ || data.empty() || buffer_.empty()) return;
  CheckCapacity(data);
  // The value is fetched into buffer_ first, so the caller's data keeps its old value when
  // GetFieldValue reports an error.
  if (edit_->GetFieldValue(buffer_) == 0) std::copy(buffer_.begin(), buffer_.end(), data.begin());
}

void TWidTCBaseEntryField::StopEditing(bool saveValue, TCellData data) {
  if (!editing_) return;
  // Saving comes before the buffer is cleared, because SaveEditedData does nothing with an empty
  // buffer.
  if (saveValue && !data.empty()) SaveEditedData(data);
  buffer_.clear();
  editing_ = false;
  HideEditor();
}

void TWidTCBaseEntryField::tcPaint(plat::Canvas& canvas, const plat::Rect& rect, int32_t row, int32_t col,
                                   const TWidCellAttributes& attr, TCellData data) {
  TWidBaseTableCell::tcPaint(canvas, rect, row, col, attr, data);
  if (attr.access == otxInvisible || data.empty() || !paint_) return;
  // Data smaller than a value paints empty rather than reading past it.
  if (data.size() < DataSize()) return;
  // The value is formatted by paint_, never by edit_, so painting other rows during an edit does
  // not disturb the text being typed.
  paint_->Model().SetFieldValue(std::span<const uint8_t>(data.data(), DataSize()));
  DrawCellText(canvas, rect, attr, paint_->Model().DisplayText(false), UseWordWrap());
}

// ---- picture cell ---------------------------------------------------------------------------

TWidTCCustomPictureField::TWidTCCustomPictureField(plat::Component* owner) : TWidTCBaseEntryField(owner) {
  // Called here and not in the base constructor, because CreateEditorControl is overridden in this
  // class.
  CreateFields();
}

std::unique_ptr<TWidPictureField> TWidTCCustomPictureField::CreateEditorControl() {
  // Made without an owner component; the returned pointer carries the ownership.
  auto f = std::make_unique<TWidTCPictureFieldEdit>(nullptr);
  f->CellOwner = this;
  return f;
}

uint8_t TWidTCCustomPictureField::DataType() const {
  return EditField() ? EditField()->DataType() : 0;
}
void TWidTCCustomPictureField::SetDataType(uint8_t t) {
  Both([t](TWidPictureField& f) { f.SetDataType(t); });
}
std::string TWidTCCustomPictureField::PictureMask() const {
  return EditField() ? EditField()->PictureMask() : std::string(15, 'X');
}
void TWidTCCustomPictureField::SetPictureMask(const std::string& m) {
  Both([&m](TWidPictureField& f) {
    f.SetPictureMask(m);
    f.invalidate();
  });
}
int32_t TWidTCCustomPictureField::Epoch() const {
  return EditField() ? EditField()->Model().Epoch() : 0;
}
void TWidTCCustomPictureField::SetEpoch(int32_t e) {
  Both([e](TWidPictureField& f) { f.Model().SetEpoch(e); });
}

// ---- string editor ----------------------------------------------------------------------------

void TWidTCStringEdit::onKeyDown(plat::KeyEvent& e) {
  const int answer = CellOwner ? CellOwner->FilterKey(e) : kfEditorKeeps;
  if (answer == kfTableKey) {
    CellOwner->PostKeyToTable(e.vk, e.shift);
    e.handled = true;
    return;
  }
  if (answer != kfTableMove) return;
  const int start = selStart(), len = selLength();
  const int textLen = static_cast<int>(text().size());
  bool toTable = false;
  switch (e.vk) {
    case plat::VK_PRIOR:
    case plat::VK_NEXT:
    case plat::VK_UP:
    case plat::VK_DOWN:
      toTable = true;
      break;
    case plat::VK_LEFT:
      // Left moves to the table from the start of the text, also when a selection begins there.
      toTable = CellOwner->AutoAdvanceLeftRight && start == 0;
      break;
    case plat::VK_RIGHT:
      // Right leaves the cell when the caret is at the end or the whole text is selected. With
      // "abcd", start 4 and length 0 moves, as does start 0 and length 4; start 2 and length 2
      // stays in the editor.
      toTable = CellOwner->AutoAdvanceLeftRight && !(len > 0 && start != 0) && start + len == textLen;
      break;
    default:
      break;
  }
  if (toTable) {
    CellOwner->PostKeyToTable(e.vk, e.shift);
    e.handled = true;
  }
}

void TWidTCStringEdit::onChar(plat::CharEvent& e) {
  // Enter, Tab and Escape act as keys, so their characters are dropped. Other control characters
  // return unhandled and are left to the edit control.
  if (e.ch == '\r' || e.ch == '\t' || e.ch == 27) {
    e.handled = true;
    return;
  }
  if (static_cast<unsigned char>(e.ch) < 32) return;
  // Typed here rather than natively, so a replayed key arrives the same way.
  insert(std::string(1, e.ch));
  e.handled = true;
  // A MaxLength of 0 means no set limit, so the cell never advances by itself then.
  if (CellOwner && CellOwner->AutoAdvanceChar && CellOwner->MaxLength() > 0 &&
      text().size() >= CellOwner->MaxLength())
    CellOwner->PostKeyToTable(plat::VK_RIGHT);
}

plat::DialogCodes TWidTCStringEdit::dialogCodes() const {
  return CellDialogCodes(plat::kWantArrows | plat::kWantChars, CellOwner);
}

void TWidTCStringEdit::onEnter(plat::Control* from) {
  plat::Edit::onEnter(from);
  NoteFocus(CellOwner, kMsgEditorGotFocus, from, 0);
}

void TWidTCStringEdit::onExit(plat::Control* to) {
  plat::Edit::onExit(to);
  NoteFocus(CellOwner, kMsgEditorLostFocus, to, 0);
}

// ---- string cell -------------------------------------------------------------------------------

TWidTCCustomString::~TWidTCCustomString() = default;

void TWidTCCustomString::HideEditor() {
  HideEditorControl(editor_.get());
}

void TWidTCCustomString::ShowEditor(const plat::Rect& rect) {
  ShowEditorControl(editor_.get(), rect);
}

void TWidTCCustomString::StartEditing(int32_t, int32_t, const plat::Rect& rect,
                                      const TWidCellAttributes& attr, TWidTblEditorStyle, TCellData data) {
  // An editor left from an earlier edit is dropped here together with its unsaved text.
  DisposeEditor();
  editor_ = std::make_unique<TWidTCStringEdit>(nullptr);
  editor_->CellOwner = this;
  editor_->setVisible(false);
  // The data's capacity bounds the text as much as MaxLength does.
  capacity_ = data.empty()         ? 255
              : UseASCIIZStrings() ? data.size() - 1
                                   : std::min<size_t>(data.size() - 1, 255);
  // One byte of the data goes to the length or the terminator. With 21 bytes and a MaxLength of 50
  // the limit is 20; with 300 length-prefixed bytes and no MaxLength it is 255, the most a length
  // byte can hold.
  size_t limit = maxLength_ == 0 ? capacity_ : std::min<size_t>(maxLength_, capacity_);
  editor_->setMaxLength(static_cast<int>(std::max<size_t>(limit, 1)));
  editor_->setText(DataText(data).substr(0, limit));
  PlaceEditor(*editor_, *this, rect, attr);
  // Attached after setText, so loading the text does not fire the cell's OnChange.
  editor_->OnChange = OnChange;
}

void TWidTCCustomString::SaveEditedData(TCellData data) {
  if (!editor_ || data.empty()) return;
  // The limit is worked out again from the span given now, not from capacity_. With 6 bytes,
  // "abcdefg" is cut to "abcde": length-prefixed it is a 5 and then the text, zero-terminated it
  // is the text and then a 0. Bytes beyond that are left alone.
  const size_t cap = UseASCIIZStrings() ? data.size() - 1 : std::min<size_t>(data.size() - 1, 255);
  const size_t limit = maxLength_ == 0 ? cap : std::min<size_t>(maxLength_, cap);
  const std::string t = editor_->text().substr(0, limit);
  if (UseASCIIZStrings()) {
    std::copy(t.begin(), t.end(), data.begin());
    data[t.size()] = 0;
  } else {
    data[0] = static_cast<uint8_t>(t.size());
    std::copy(t.begin(), t.end(), data.begin() + 1);
  }
}

void TWidTCCustomString::StopEditing(bool saveValue, TCellData data) {
  if (!editor_) return;
  // The text lives only in the editor, so it must be saved before the editor is disposed of.
  if (saveValue && !data.empty()) SaveEditedData(data);
  DisposeEditor();
}

void TWidTCCustomString::SelectEditorText() {
  if (editor_) editor_->selectAll();
}

void TWidTCCustomString::DisposeEditor() {
  if (!editor_) return;
  // The edit may end while Qt delivers an event to the editor (its focus
  // moving away): it goes once that delivery is done, cut off from the cell.
  editor_->setVisible(false);
  // With CellOwner null, a late key or focus event posts nothing to the table and does not touch a
  // cell that may be gone by then.
  editor_->CellOwner = nullptr;
  editor_->OnChange = nullptr;
  plat::Application::instance().disposeLater(std::move(editor_));
}

}  // namespace forms
