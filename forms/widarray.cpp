/*
 * Scrolls a column of equal-height rows in which the active item is edited in a real child field
 * lying over its row, while paint draws the others as text. Row moves by key, scroll bar or mouse
 * end in SelectItem, which saves a changed value, moves active_ and loads the next value into the
 * field. Values live in storage handed out by OnGetItem, and storage_ keeps the active item's
 * piece until the next load. painter_ formats the other rows and must carry the same settings as
 * the field. The derived editor at the end reports focus and validation for field and editor as
 * one control.
 */
#include "forms/widarray.h"

#include <algorithm>

#include "forms/widtblparts.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/form.h"

namespace forms {

// ---- cell field ----------------------------------------------------------------

TPictureCellField::TPictureCellField(TWidBaseArrayEditor& editor)
    : TWidPictureField(&editor), editor_(editor) {
  setName("EditCell");
}

// Turns movement commands into scroll codes for the editor, so keys and scroll bar share one path.
// Enter without a command of its own moves down a row. A movement key counts as handled even when
// SelectItem refuses to leave the item.
void TPictureCellField::onKeyDown(plat::KeyEvent& e) {
  TWidController* ctl = Controller();
  uint16_t cmd = ctl ? ctl->EntryCommands.TranslateKey(e.vk, e.shift) : kNoCommand;
  if (e.vk == plat::VK_RETURN && (cmd == ccNone || cmd == kNoCommand)) cmd = ccDown;
  switch (cmd) {
    case ccDown:
      editor_.onVScroll(plat::ScrollCode::LineDown, 0);
      break;
    case ccUp:
      editor_.onVScroll(plat::ScrollCode::LineUp, 0);
      break;
    case ccNextPage:
      editor_.onVScroll(plat::ScrollCode::PageDown, 0);
      break;
    case ccPrevPage:
      editor_.onVScroll(plat::ScrollCode::PageUp, 0);
      break;
    case ccFirstPage:
      editor_.onVScroll(plat::ScrollCode::ThumbPosition, 0);
      break;
    case ccLastPage:
      // A position at or above scrollMax_ selects the last item, whatever the divisor.
      editor_.onVScroll(plat::ScrollCode::ThumbPosition, std::min(32767, editor_.ScrollMax()));
      break;
    default:
      TWidPictureField::onKeyDown(e);
      return;
  }
  e.handled = true;
}

void TPictureCellField::onEnter(plat::Control* from) {
  editor_.ApplyActiveColors();
  TWidPictureField::onEnter(from);
  // Coming from the editor, its onEnter has already called FocusEntered; only a direct entry into
  // the field has to report it here.
  if (from != &editor_) editor_.FocusEntered();
}

void TPictureCellField::onExit(plat::Control* to) {
  // A failed check on leaving shows nothing; the focus leaves.
  editor_.SaveSilently();
  TWidPictureField::onExit(to);
  if (to != &editor_) editor_.FocusLeft(to);
}

// ---- base editor -------------------------------------------------------------------

TWidBaseArrayEditor::TWidBaseArrayEditor(plat::Component* owner) : TWidBase(owner) {
  setTabStop(true);
  setColor(plat::clWindow);
  setEraseBackground(false);
  plat::Font f("FixedSys", 0);
  f.setSize(10);
  TWidBase::setFont(f);
  setBounds(0, 0, 100, 150);
}

TWidBaseArrayEditor::~TWidBaseArrayEditor() = default;

// declaredItems_ keeps the real count, while numItems_ is padded to fill the window: 3 items in 10
// visible rows give 10 rows, of which 3 to 9 have no storage and show empty.
void TWidBaseArrayEditor::SetNumItems(int32_t n) {
  if (n < 0) n = 0;
  declaredItems_ = n;
  numItems_ = std::max(n, visibleRows_);
  UpdateScrollRange();
  UpdateThumb();
  invalidate();
}

void TWidBaseArrayEditor::SetRowHeight(int32_t h) {
  // rowHeight_ is a divisor in onResize and onMouseDown, so it must stay at least 1.
  if (h < 1 || h == rowHeight_) return;
  rowHeight_ = h;
  onResize();
}

void TWidBaseArrayEditor::SetTextMargin(int32_t m) {
  if (m < 2 || m == textMargin_) return;
  textMargin_ = m;
  if (cell_) cell_->Model().SetTextMargin(m);
  invalidate();
}

void TWidBaseArrayEditor::SetDrawLines(bool on) {
  drawLines_ = on;
  invalidate();
}

void TWidBaseArrayEditor::SetLineColor(plat::Color c) {
  lineColor_ = c;
  invalidate();
}

void TWidBaseArrayEditor::SetRightAlign(bool on) {
  rightAlign_ = on;
  if (cell_) cell_->Model().RightAlign = on;
  invalidate();
}

void TWidBaseArrayEditor::SetUseScrollBar(bool on) {
  useScrollBar_ = on;
  UpdateScrollRange();
}

void TWidBaseArrayEditor::DoOnGetItemColor(int32_t index, plat::Color& fg, plat::Color& bg) {
  if (OnGetItemColor) OnGetItemColor(*this, index, fg, bg);
}

void TWidBaseArrayEditor::DoOnSelect(int32_t index) {
  if (OnSelect) OnSelect(*this, index);
}

void TWidBaseArrayEditor::SaveSilently() {
  if (cell_ && cell_->GetFieldModified()) SaveActiveItem();
}

void TWidBaseArrayEditor::LayoutCellField() {
  if (!cell_) return;
  const plat::Rect c = clientRect();
  // One pixel less than the row leaves the separator free. With height 17, top_ 2 and active_ 5
  // the field covers 51 to 66 and the line runs at 67.
  cell_->setBounds(0, (active_ - top_) * rowHeight_, c.width(), rowHeight_ - 1);
}

// visibleRows_ counts whole rows only and may be 0. It has to be set first, since the scrolling
// and the range below are worked out from it.
void TWidBaseArrayEditor::onResize() {
  const plat::Rect c = clientRect();
  visibleRows_ = std::max(c.height() / rowHeight_, 0);
  numItems_ = std::max(numItems_, visibleRows_);
  ScrollIntoView(active_);
  UpdateScrollRange();
  UpdateThumb();
  invalidate();
}

void TWidBaseArrayEditor::setFont(const plat::Font& f) {
  TWidBase::setFont(f);
  invalidate();
}

void TWidBaseArrayEditor::setEnabled(bool on) {
  TWidBase::setEnabled(on);
  if (cell_) cell_->setEnabled(on);
}

// Moves top_ just far enough to show the item: with top_ 0 and 8 visible rows, index 10 gives top_
// 3. The field is laid out again even without scrolling, and from active_, so a caller changing
// the active item must set active_ first. True tells the caller that every row has moved.
bool TWidBaseArrayEditor::ScrollIntoView(int32_t index) {
  index = std::clamp(index, 0, std::max(LastItem(), 0));
  bool scrolled = false;
  if (index < top_) {
    top_ = index;
    scrolled = true;
  }
  if (visibleRows_ > 0 && index > top_ + visibleRows_ - 1) {
    top_ = index - (visibleRows_ - 1);
    scrolled = true;
  }
  LayoutCellField();
  return scrolled;
}

void TWidBaseArrayEditor::UpdateScrollRange() {
  if (!useScrollBar_) {
    vertScrollBar().setRange(0, 0);
    return;
  }
  divisor_ = 1;
  const int32_t last = LastItem();
  if (last >= visibleRows_) {
    if (last > 32767) {
      // Keeps the range within 32767 by letting one step stand for several items. A last index of
      // 100000 gives divisor 6 and maximum 16666.
      divisor_ = (last / 32768) * 2;
      scrollMax_ = last / divisor_;
    } else {
      scrollMax_ = last;
    }
  } else {
    scrollMax_ = 1;
  }
  if (numItems_ <= visibleRows_)
    vertScrollBar().setRange(0, 0, false);
  else
    vertScrollBar().setRange(0, scrollMax_, false);
}

void TWidBaseArrayEditor::UpdateThumb() {
  // Needs the divisor from UpdateScrollRange, so that runs first when the count or the size
  // changes.
  if (useScrollBar_) vertScrollBar().setPosition(active_ / divisor_);
}

void TWidBaseArrayEditor::RepaintAfterMove(bool scrolled, int32_t oldIndex, int32_t newIndex) {
  if (scrolled) {
    invalidate();
    return;
  }
  // The new row needs no painting here: the field covers it, and SelectItem invalidates the field
  // itself.
  invalidate({0, (oldIndex - top_) * rowHeight_, clientRect().width(), (oldIndex - top_ + 1) * rowHeight_});
}

void TWidBaseArrayEditor::onVScroll(plat::ScrollCode code, int pos) {
  // A page keeps one row of the old view in step, 7 of 8 rows, and still moves by one when fewer
  // than two rows fit.
  const int32_t page = std::max(visibleRows_ - 1, 1);
  switch (code) {
    case plat::ScrollCode::LineUp:
      return SelectItem(active_ - 1);
    case plat::ScrollCode::LineDown:
      return SelectItem(active_ + 1);
    case plat::ScrollCode::PageUp:
      return SelectItem(active_ - page);
    case plat::ScrollCode::PageDown:
      return SelectItem(active_ + page);
    case plat::ScrollCode::ThumbPosition:
    case plat::ScrollCode::ThumbTrack:
      // Multiplying back loses the remainder: with divisor 6, position 16666 would give 99996
      // instead of 100000, hence the test for the end.
      return SelectItem(pos >= scrollMax_ ? LastItem() : pos * divisor_);
    default:
      return;
  }
}

void TWidBaseArrayEditor::onMouseDown(plat::MouseEvent& e) {
  if (e.button != plat::MouseButton::Left || numItems_ <= 0) return;
  SelectItem(e.pos.y / rowHeight_ + top_);
  if (cell_) cell_->setFocus();
}

void TWidBaseArrayEditor::onEnter(plat::Control* from) {
  TWidBase::onEnter(from);
  // Focusing the field again here would catch Shift+Tab between the two controls.
  if (cell_ && from == cell_.get()) {
    // Going backwards out of the cell field passes through.
    if (plat::Form* f = form()) f->postNextDlgCtl(false);
    return;
  }
  FocusEntered();
  ApplyActiveColors();
  if (cell_) cell_->setFocus();
}

// Gives the field the colors of its item, starting from the editor's own so that a hook that
// changes nothing leaves the defaults.
void TWidBaseArrayEditor::ApplyActiveColors() {
  if (!cell_) return;
  plat::Color fg = font().color(), bg = color();
  DoOnGetItemColor(active_, fg, bg);
  plat::Font f = cell_->font();
  f.setColor(fg);
  cell_->setFont(f);
  cell_->setColor(bg);
}

void TWidBaseArrayEditor::paint(plat::Canvas& canvas, const plat::Rect& clip) {
  const plat::Rect c = clientRect();
  canvas.setFont(font());
  for (int32_t r = top_; r < top_ + visibleRows_ && r < numItems_; ++r) {
    if (r == active_) continue;
    const int y = (r - top_) * rowHeight_;
    // The last visible row reaches down to the window's edge to fill the strip too low for a whole
    // row.
    plat::Rect row{0, y, c.width(), r == top_ + visibleRows_ - 1 ? c.height() : y + rowHeight_ - 1};
    if (!row.intersects(clip)) continue;
    plat::Color fg = enabled() ? font().color() : plat::clGrayText, bg = color();
    // Gray text on an equally gray background would vanish, so the normal font color is used.
    if (!enabled() && fg == bg) fg = font().color();
    DoOnGetItemColor(r, fg, bg);
    canvas.brush().color = bg;
    canvas.brush().style = plat::BrushStyle::Solid;
    canvas.fillRect(row);
    canvas.font().setColor(fg);
    std::string text = GetItemText(r);
    if (rightAlign_) {
      const auto b = text.find_first_not_of(' ');
      // Padding blanks would push the text off the right edge, so both ends are trimmed: "  12.5 "
      // becomes "12.5". A text of blanks only becomes empty.
      text = b == std::string::npos ? std::string() : text.substr(b, text.find_last_not_of(' ') - b + 1);
      canvas.textRect(row, row.right - textMargin_ - 1 - canvas.textWidth(text), y + 1, text);
    } else {
      canvas.textRect(row, textMargin_ - 1, y + 1, text);
    }
  }
  // The fills stop one pixel short of each row and the background is not erased, so these lines
  // are drawn even when switched off, then in the window color.
  canvas.pen().color = drawLines_ ? lineColor_ : plat::clWindow;
  canvas.pen().style = plat::PenStyle::Solid;
  for (int32_t k = 1; k < visibleRows_; ++k) {
    canvas.moveTo(0, k * rowHeight_ - 1);
    canvas.lineTo(c.width(), k * rowHeight_ - 1);
  }
}

// ---- picture editor --------------------------------------------------------------------

TWidPictureArrayEditor::TWidPictureArrayEditor(plat::Component* owner) : TWidBaseArrayEditor(owner) {
  // The base constructor ran without a field, hence the null tests there. From here on the field
  // exists, and onResize below can place it.
  cell_ = std::make_unique<TPictureCellField>(*this);
  cell_->setParent(this);
  cell_->SetDataType(pftString);
  cell_->SetPictureMask(std::string(10, 'X'));
  cell_->SetMaxLength(10);
  cell_->Model().SetTrimBlanks(true);
  cell_->setTabStop(true);
  cell_->Model().SetTextMargin(TextMargin());
  painter_.AssignFrom(cell_->Model());
  onResize();
  LoadItem(active_);
}

void TWidPictureArrayEditor::SetDataType(uint8_t t) {
  cell_->SetDataType(t);
  // The painter must follow each change of the field's settings, or inactive rows would be
  // formatted differently from the active one.
  painter_.AssignFrom(cell_->Model());
  invalidate();
}
void TWidPictureArrayEditor::SetMaxLength(uint16_t n) {
  cell_->SetMaxLength(n);
  painter_.AssignFrom(cell_->Model());
  invalidate();
}
void TWidPictureArrayEditor::SetPictureMask(const std::string& m) {
  cell_->SetPictureMask(m);
  painter_.AssignFrom(cell_->Model());
  invalidate();
}
void TWidPictureArrayEditor::SetDecimalPlaces(uint8_t n) {
  cell_->Model().DecimalPlaces = n;
  painter_.AssignFrom(cell_->Model());
  invalidate();
}

TCellData TWidPictureArrayEditor::ItemStorage(int32_t index) {
  TCellData d;
  // Only the items the form has are asked for; the rows beyond are empty.
  if (!OnGetItem || index < 0 || index >= declaredItems_) return d;
  OnGetItem(*this, index, d);
  // Callers cut the storage to the value's size with first(), which needs at least that many
  // bytes. Empty storage is allowed and means the item has no value.
  if (!d.empty() && d.size() < cell_->Model().ValueSize())
    throw EWidTable("item storage smaller than its value");
  return d;
}

void TWidPictureArrayEditor::LoadItem(int32_t index) {
  storage_ = ItemStorage(index);
  if (!storage_.empty())
    cell_->SetFieldValue(storage_.first(cell_->Model().ValueSize()));
  else
    cell_->ClearField();
  cell_->NoteReferenceText();
  // Comes last, so that filling the field does not count as an edit and cause a save on the next
  // move.
  cell_->SetFieldModified(false);
}

std::string TWidPictureArrayEditor::GetItemText(int32_t index) {
  // The field may hold typing not yet saved, so its text is used rather than the storage.
  if (index == active_) return cell_->Text();
  const TCellData d = ItemStorage(index);
  if (d.empty()) return {};
  painter_.SetFieldValue(d.first(painter_.ValueSize()));
  return painter_.DisplayText(false);
}

// Returns 0 on success and an error code when the field rejects its text. Without storage there is
// nowhere to write, which also counts as success.
uint16_t TWidPictureArrayEditor::SaveActiveItem() {
  if (storage_.empty()) return 0;
  return cell_->GetFieldValue(storage_.first(cell_->Model().ValueSize()));
}

// Leaves the active item only once a changed value is saved. On an error nothing moves, and the
// code is posted to the field, to be handled after the current event.
void TWidPictureArrayEditor::SelectItem(int32_t index) {
  index = std::clamp(index, 0, std::max(LastItem(), 0));
  if (index == active_) return;
  if (cell_->GetFieldModified()) {
    if (const uint16_t code = SaveActiveItem()) {
      plat::Application::instance().postMessage(*cell_, plat::Message{kMsgFieldError, code});
      return;
    }
  }
  const int32_t old = active_;
  cell_->SetSelection(0, 0);
  // Must precede ScrollIntoView, which places the field by active_, and LoadItem, which replaces
  // the storage the save above wrote to.
  active_ = index;
  const bool scrolled = ScrollIntoView(index);
  LoadItem(active_);
  cell_->SetSelection(0, 255);
  cell_->invalidate();
  UpdateThumb();
  RepaintAfterMove(scrolled, old, index);
  DoOnSelect(active_);
}

// ---- the entry form's editor ------------------------------------------------------------

namespace entryform {

uint16_t TWidPictureArrayEditor::SaveActiveItem() {
  const uint16_t code = forms::TWidPictureArrayEditor::SaveActiveItem();
  // Reported after each attempt, also a failed one; the code still goes back to the caller.
  ArrayEditorFocusSeam::Validated(*this);
  return code;
}

// inside_ makes one visit of it: focus passing between editor and field reports no second entry.
void TWidPictureArrayEditor::FocusEntered() {
  if (inside_) return;
  inside_ = true;
  ArrayEditorFocusSeam::Entered(*this);
}

void TWidPictureArrayEditor::FocusLeft(plat::Control* to) {
  // A move to the editor itself or a control inside it is no exit; a null target is.
  if (!inside_ || (to && (to == this || contains(to)))) return;
  inside_ = false;
  ArrayEditorFocusSeam::Exited(*this);
}

}  // namespace entryform

}  // namespace forms
