/*
 * Connects an edit model to a window control: keys, characters and mouse events become model
 * commands or selections, and the control draws the result and places the caret. Key presses are
 * translated by the controller's command tables, run through PerformCommand, and their effects
 * carried out by Apply. Entering and leaving the field drive validation, with state bits in the
 * model and the controller's ErrorPending flag linking the exit of one field to the entry of the
 * next. Errors found on exit are posted as messages, so they are reported after the focus change.
 * The picture field at the end adds data type, mask and date or time presets.
 */
#include "forms/widentry.h"

#include <algorithm>

#include "forms/widexcpt.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"
#include "platform/form.h"

namespace forms {

namespace {

plat::Color ToColor(WidColor c) {
  return plat::Color{c};
}

// A canvas that only measures text in a font.
struct MeasuringCanvas {
  explicit MeasuringCanvas(const plat::Font& font) { canvas.setFont(font); }
  // Must be declared before the canvas, which is constructed on it. One pixel is enough because
  // nothing is drawn.
  plat::Image image{1, 1};
  plat::Canvas canvas{image};
};

}  // namespace

TWidBaseEntryField::TWidBaseEntryField(plat::Component* owner)
    : TWidBase(owner),
      DisabledColors(plat::clWindow.value, plat::clGrayText.value),
      ErrorColors(plat::clRed.value, plat::clBlack.value),
      HighlightColors(plat::clHighlight.value, plat::clHighlightText.value) {
  // The colour sets are members, so the captured pointer lives as long as they do.
  for (TWidColors* c : {&DisabledColors, &ErrorColors, &HighlightColors})
    c->OnChange = [this] { invalidate(); };
  carets_.CaretOvr.SetShape(TWidCaretShape::csBlock);
  setBounds(0, 0, 130, 25);
  setTabStop(true);
  setColor(plat::clWindow);
  setCursorShape(plat::CursorShape::IBeam);
  // paint fills the entire client area itself, so erasing first would only add flicker.
  setEraseBackground(false);
  // Passes the model's validation request to the control's event; without a handler the code stays
  // 0, which means no error.
  model_.OnUserValidation = [this](const std::string&) -> uint16_t {
    uint16_t code = 0;
    if (OnUserValidation) OnUserValidation(*this, code);
    return code;
  };
}

TWidBaseEntryField::~TWidBaseEntryField() = default;

// For font height 16, border 1 and system font height 13, the 3D case gives 16 + 6 = 22 and the
// flat one 16 + 4 + 13 / 4 = 23.
int AutoSizeHeight(int fontHeight, int borderHeight, int systemFontHeight, bool controls3d) {
  if (controls3d) return fontHeight + 6 * borderHeight;
  return fontHeight + 4 * borderHeight + std::min(systemFontHeight, fontHeight) / 4;
}

void TWidBaseEntryField::SetAutoSize(bool on) {
  if (on == autoSize_) return;
  autoSize_ = on;
  FitHeight();
}

void TWidBaseEntryField::FitHeight() {
  if (!autoSize_) return;
  plat::ScreenInfo system = plat::Application::instance().screen();
  int h = AutoSizeHeight(plat::TextHeight(font()), system.borderHeight, system.systemFontHeight,
                         system.controls3d);
  // While this flag is set, setBounds accepts a new height without switching auto-sizing off.
  fittingHeight_ = true;
  setHeight(h);
  fittingHeight_ = false;
}

void TWidBaseEntryField::setBounds(const plat::Rect& r) {
  // A height set from elsewhere wins over auto-sizing and ends it; moving the field or changing
  // only its width does not.
  if (autoSize_ && !fittingHeight_ && r.height() != height()) autoSize_ = false;
  TWidBase::setBounds(r);
}

void TWidBaseEntryField::setFont(const plat::Font& f) {
  // The base must store the font first, because FitHeight measures font().
  TWidBase::setFont(f);
  FitHeight();
  PlaceCaret();  // the caret's cell follows the font
}

// Brings the model's epoch up to date before it reads or checks text, since two-digit years depend
// on it. Without a controller the model keeps the epoch it has.
void TWidBaseEntryField::SyncModel() {
  if (TWidController* c = Controller()) model_.ControllerEpoch = c->Epoch();
}

void TWidBaseEntryField::setVisible(bool on) {
  TWidBase::setVisible(on);
  model_.Visible = on;
}

void TWidBaseEntryField::setEnabled(bool on) {
  TWidBase::setEnabled(on);
  model_.Enabled = on;
}

uint16_t TWidBaseEntryField::GetFieldValue(std::span<uint8_t> out) {
  SyncModel();
  return model_.GetFieldValue(out);
}

void TWidBaseEntryField::SetSelection(int start, int end) {
  model_.SetSelection(start, end);
  invalidate();
}

void TWidBaseEntryField::SelectWholeText() {
  // The range 0 to 255 is used throughout this class to mean the entire text.
  model_.CaretToEndOfText();
  SetSelection(0, 255);
  PlaceCaret();
}

// An OnError handler replaces the controller's own report, but the controller is still told the
// text through NoteReported.
void TWidBaseEntryField::ReportErrorNow(uint16_t code) {
  TWidController& ctl = RequireController();
  std::string text = EntryFieldErrorText(code, ctl.ErrorText);
  if (OnError) {
    ctl.NoteReported(text);
    OnError(*this, code, text);
  } else {
    ctl.ReportError(*this, code, text);
  }
}

// Queues the return of focus first and the report second, so the message appears once the field
// has been asked to take focus again. While ErrorPending is set, only the focus request is posted,
// which keeps one mistake from being reported twice. onEnter and ValidateBeforeClose reset the
// flag.
void TWidBaseEntryField::PostError(uint16_t code) {
  TWidController& ctl = RequireController();
  auto& app = plat::Application::instance();
  plat::Message refocus{kMsgFocusControl};
  refocus.lCtl = this;
  app.postMessage(ctl, refocus);
  if (!ctl.ErrorPending) app.postMessage(*this, plat::Message{kMsgFieldError, code});
  ctl.ErrorPending = true;
}

// The code is returned either way; report only decides whether it is also posted to the user.
uint16_t TWidBaseEntryField::CheckField(bool report) {
  SyncModel();
  uint16_t code = model_.ValidateField(false, focused());
  if (code && report) PostError(code);
  invalidate();
  return code;
}

bool TWidBaseEntryField::ValidateBeforeClose() {
  SyncModel();
  uint16_t code = model_.ValidateField(false, focused());
  invalidate();
  if (code == 0) return true;
  // Reported directly (not posted): the closing action must stay in the form
  // and the user sees the message before anything else happens.
  RequireController().ErrorPending = false;
  ReportErrorNow(code);
  if (canFocus()) setFocus();
  return false;
}

// Runs the type check alone, with no report and no repaint, as onExit does when focus goes to
// Cancel or Help.
bool TWidBaseEntryField::HoldsValidValue() {
  SyncModel();
  return model_.TypeCheck(false) == 0;
}

void TWidBaseEntryField::ClearSelection() {
  SyncModel();
  CommandOutcome out = model_.Perform(ccCut, 0, {}, focused());  // the selection's places become blanks
  // Clearing borrows the cut command, so the cut text is dropped here to leave the user's
  // clipboard untouched.
  out.clipboard.reset();
  Apply(out);
}

// Replaces the entire text by way of the model's paste command, with the given string in place of
// the clipboard, so Apply raises the same events as for a user's paste.
void TWidBaseEntryField::SetTextByPaste(const std::string& text) {
  SyncModel();
  model_.SetSelection(0, 255);
  Apply(model_.Perform(ccPaste, 0, text, focused()));
}

void TWidBaseEntryField::NotifyFieldChanged(bool changed) {
  if (changed) {
    model_.SetModified(true);
    // While the model is storing a value the field is still marked modified, but OnChange stays
    // silent.
    if (OnChange && !(model_.State() & efStoringValue)) OnChange(*this);
  }
  invalidate();
}

void TWidBaseEntryField::SetCaretVisible(bool visible) {
  if (focused()) carets_.SetVisible(visible);
}

void TWidBaseEntryField::MoveToNextControl() {
  if (plat::Form* f = form()) f->postNextDlgCtl(true);
}

void TWidBaseEntryField::MoveToPreviousControl() {
  if (plat::Form* f = form()) f->postNextDlgCtl(false);
}

// Carries out what a command asked for, in a fixed order. OnChange runs before the caret is
// placed, so text altered by the handler is measured in its final form, and focus moves come last,
// after the change has been announced.
void TWidBaseEntryField::Apply(const CommandOutcome& out) {
  if (out.clipboard && !out.clipboard->empty()) plat::Clipboard::setText(*out.clipboard);
  if (out.beep) plat::Beep();
  if (out.toggleInsert) {
    // The mode is kept in the controller so that the next field entered takes it over.
    if (TWidController* c = Controller()) c->InsertMode = model_.InsertMode();
    carets_.SetInsertMode(model_.InsertMode());  // the other caret of the pair takes over
    PlaceCaret();
  }
  if (out.textChanged && OnChange) OnChange(*this);
  if (out.redraw || out.textChanged) {
    PlaceCaret();
    invalidate();
  }
  if (out.moveNext) MoveToNextControl();
  if (out.movePrev) MoveToPreviousControl();
}

void TWidBaseEntryField::PerformCommand(uint16_t command, char typed) {
  SyncModel();
  std::string paste;
  // A character the window code page lacks comes as a NUL, which the
  // paste refuses rather than taking a stand-in.
  if (command == ccPaste) paste = plat::Clipboard::text('\0').value_or(std::string());
  CommandOutcome out = model_.Perform(command, typed, paste, focused());
  Apply(out);
  // User commands reach the handler after the model's outcome has been applied, so it sees the
  // current text.
  if (command >= ccUserFirst && OnUserCommand) OnUserCommand(*this, command);
}

void TWidBaseEntryField::onKeyDown(plat::KeyEvent& e) {
  // The previous key may not have produced a character, so a leftover flag must not swallow the
  // next one.
  suppressChar_ = false;
  // Shift pressed alone never reaches TranslateKey, so it cannot break a two-key sequence that is
  // waiting for its second key.
  if (e.vk == 0 || e.vk == plat::VK_SHIFT) return;
  if ((e.shift & plat::kAlt) && (e.vk == plat::VK_TAB || e.vk == plat::VK_MENU)) return;
  TWidController& ctl = RequireController();
  uint16_t command = ctl.EntryCommands.TranslateKey(e.vk, e.shift);
  if (command == kNoCommand && e.vk == 'A' && e.shift == plat::kCtrl) {
    // Ctrl+A selects all, as in every other text field, unless a command
    // table gives it a command of its own.
    e.handled = suppressChar_ = true;
    SelectWholeText();
    return;
  }
  // These keys stay unhandled, and their character, if there is one, arrives in onChar as typing.
  if (command == ccNone || command == kNoCommand || command == kSequenceBroken) return;
  e.handled = true;
  suppressChar_ = true;  // the character of a command key is not typed
  // The first key of a sequence is swallowed, and the processor remembers it until the next key.
  if (command == kSequencePending) return;
  PerformCommand(command);
}

void TWidBaseEntryField::onChar(plat::CharEvent& e) {
  // Set by onKeyDown when the key was taken as a command; it covers one character only.
  if (suppressChar_) {
    suppressChar_ = false;
    e.handled = true;
    return;
  }
  if (e.ch == 0) return;
  e.handled = true;
  PerformCommand(ccTypedChar, e.ch);
}

bool TWidBaseEntryField::onDialogChar(char ch) {
  return false;
}

// Finds the gap between characters nearest to x. With margin 2 and characters 8 wide, x = 5 is
// left of the first middle at 6 and gives 0, while x = 7 gives 1. Left of the text gives the first
// visible index, right of it the text length.
int TWidBaseEntryField::CharIndexAt(int x) {
  MeasuringCanvas measure(font());
  plat::Canvas& canvas = measure.canvas;
  std::string shown = model_.DisplayText(true);
  int pos = model_.TextMargin();
  for (int i = firstVisible_; i < static_cast<int>(shown.size()); ++i) {
    int w = canvas.textWidth(shown.substr(i, 1));
    if (x < pos + w / 2) return i;
    pos += w;
  }
  return static_cast<int>(shown.size());
}

void TWidBaseEntryField::onMouseDown(plat::MouseEvent& e) {
  // The right button only brings focus and leaves placing the caret to onEnter; if the field
  // already has focus, caret and selection stay as they are.
  if (e.button == plat::MouseButton::Right) {
    if (!focused() && canFocus()) setFocus();
    if (OnMouseDown) OnMouseDown(*this, e);
    return;
  }
  MouseDownToCaret(e);
  if (OnMouseDown) OnMouseDown(*this, e);
}

void TWidBaseEntryField::MouseDownToCaret(plat::MouseEvent& e) {
  if (!focused()) {
    // Must be set before setFocus, because onEnter reads it to skip the initial caret and the
    // automatic selection, then clears it.
    model_.SetStateBits(efMouseEntry, true);
    model_.SetSelection(0, 0);
    if (canFocus()) setFocus();
    // The caret is set only if focus really arrived. This path does not capture the mouse, so the
    // click that enters the field starts no drag.
    if (focused()) {
      model_.SetCaretPosition(CharIndexAt(e.pos.x));
      PlaceCaret();
      invalidate();
    }
    return;
  }
  captureMouse();
  model_.SetCaretPosition(CharIndexAt(e.pos.x));
  PlaceCaret();
  invalidate();
}

void TWidBaseEntryField::onMouseMove(plat::MouseEvent& e) {
  if (!mouseCaptured() || !e.leftDown) return;
  int anchor = model_.SelStart() == model_.Caret() ? model_.SelEnd() : model_.SelStart();
  int pos = CharIndexAt(e.pos.x);
  // SetSelection gets the lower position first: with the anchor at 6 and the mouse at 2 the range
  // is 2 to 6.
  model_.SetSelection(std::min(anchor, pos), std::max(anchor, pos));
  invalidate();
}

void TWidBaseEntryField::onDblClick(plat::MouseEvent& e) {
  if (!focused()) return;
  const std::string& t = model_.Text();
  // The displayed text can be longer than the stored one, so the index is limited before it is
  // used on t.
  int p = std::min<int>(CharIndexAt(e.pos.x), static_cast<int>(t.size()));
  // Both ends spread to the nearest space. In "12 Main St" a click at 5 selects 3 to 7; a click on
  // the space at 2 selects the word before it, 0 to 2.
  int b = p, en = p;
  while (b > 0 && t[b - 1] != ' ') --b;
  while (en < static_cast<int>(t.size()) && t[en] != ' ') ++en;
  model_.SetSelection(b, en);
  invalidate();
}

// Prepares the field for editing. If ErrorPending is set, a field has just failed its exit check
// and its request for focus is still queued, so this field may be only a stop on the way back: it
// gets no PreEdit message and no automatic selection.
void TWidBaseEntryField::onEnter(plat::Control* from) {
  SyncModel();
  TWidController& ctl = RequireController();
  model_.SetStateBits(efFocused, true);
  ctl.EntryCommands.ResetState();
  model_.OnGainFocus();
  // A copy, because the tests below need the bits as they were on entry.
  uint32_t state = model_.State();
  if ((state & efLeftAfterError) && from) {
    // Focus taken back after a failed exit: the button that was being
    // pressed must not fire.
    from->cancelMode();
    if (plat::Form* f = form()) f->setActiveControl(this);
  }
  model_.TakeInsertMode(ctl.InsertMode);
  // Focus from outside the program (reported as "from no control") gets the
  // full entry, like focus from another window.
  if (!ctl.ErrorPending) {
    // After a failed exit the edit is still open, so the modified mark is kept.
    if (!(state & efLeftAfterError)) model_.SetStateBits(efModified, false);
    plat::Message pre{kMsgPreEdit};
    // Posted rather than called, so the controller handles it after the focus change; wCtl is the
    // control left and lCtl this field.
    pre.wCtl = from;
    pre.lCtl = this;
    plat::Application::instance().postMessage(ctl, pre);
    model_.SaveTextForRestore();
  }
  if (!(state & efMouseEntry)) {
    model_.InitialCaret();
    if (model_.AutoSelect && !ctl.ErrorPending) model_.SetSelection(0, 255);
  }
  // Makes onExit skip validation, so that this field raises no second error while focus returns to
  // the first. Fields with soft validation are not marked.
  model_.SetStateBits(efErrorPendingOnEntry, ctl.ErrorPending && !model_.SoftValidation);
  // These bits describe a single entry or exit and must not carry over to the next one.
  model_.SetStateBits(efLeftAfterError | efMouseEntry | efFocusToNowhere | efErrorReportedOnExit, false);
  ctl.ErrorPending = false;
  carets_.SetInsertMode(model_.InsertMode());
  carets_.SetVisible(true);
  PlaceCaret();
  invalidate();
  TWidBase::onEnter(from);
}

void TWidBaseEntryField::onExit(plat::Control* to) {
  SyncModel();
  TWidController& ctl = RequireController();
  carets_.Unlink();
  releaseMouse();
  // A mode the field forces on itself is not passed on to other fields.
  if (!model_.InsertModeForced()) ctl.InsertMode = model_.InsertMode();
  model_.OnLoseFocus();
  model_.SetStateBits(efFocused, false);
  uint32_t state = model_.State();
  // Validation applies only to moves within the form; switching to another form or out of the
  // program leaves the text unchecked.
  bool sameForm = to && to->form() == form();
  bool valid = true;
  if (sameForm && !(state & efErrorReportedOnExit) && !(state & efErrorPendingOnEntry)) {
    if (model_.Modified()) model_.Uninitialized = false;
    if (ctl.IsSpecialButton(to)) {
      // Leaving for Cancel or Help: nothing is reported.
      valid = model_.TypeCheck(false) == 0;
    } else {
      // Set while validation runs, and afterwards kept only if an error was marked as reported on
      // exit.
      model_.SetStateBits(efLeftAfterError, true);
      uint16_t code = model_.ValidateField(true, false);
      if (code) PostError(code);
      valid = code == 0;
      model_.SetStateBits(efLeftAfterError, model_.State() & efErrorReportedOnExit);
    }
  }
  // PostEdit only follows a valid exit: the forms recompute from the value.
  if (to && !(state & efErrorPendingOnEntry) && valid) {
    // Posted like PreEdit, with the control being entered in wCtl and this field in lCtl.
    plat::Message post{kMsgPostEdit};
    post.wCtl = to;
    post.lCtl = this;
    plat::Application::instance().postMessage(ctl, post);
  }
  model_.SetStateBits(efErrorPendingOnEntry, false);
  // With no target control the caret stays where it was.
  if (to) model_.CaretToStart();
  invalidate();
  TWidBase::onExit(to);
}

void TWidBaseEntryField::onMessage(plat::Message& m) {
  // Posted by PostError, with the error code in w.
  if (m.id == kMsgFieldError) {
    ReportErrorNow(static_cast<uint16_t>(m.w));
    return;
  }
  if (m.id == kMsgValueSize) {
    m.result = model_.ValueSize();
    return;
  }
  TWidBase::onMessage(m);
}

// Scrolls the text until the caret is in view, then moves the system caret there. It must run
// after each change of text, font or caret position, since firstVisible_ is adjusted here and both
// paint and CharIndexAt start from it.
void TWidBaseEntryField::PlaceCaret() {
  if (!focused()) return;
  MeasuringCanvas measure(font());
  plat::Canvas& canvas = measure.canvas;
  int cell = canvas.textHeight("Xg");
  std::string shown = model_.DisplayText(true);
  int caretPos = std::min<int>(model_.Caret(), static_cast<int>(shown.size()));
  if (caretPos < firstVisible_) firstVisible_ = caretPos;
  int avail = std::max(width() - 2 * model_.TextMargin(), 1);
  // Drops characters on the left until the caret fits: with 40 pixels available, characters 8 wide
  // and the caret at 8, firstVisible_ goes from 0 to 3.
  while (firstVisible_ < caretPos &&
         canvas.textWidth(shown.substr(firstVisible_, caretPos - firstVisible_)) > avail)
    ++firstVisible_;
  int x = model_.TextMargin() + canvas.textWidth(shown.substr(firstVisible_, caretPos - firstVisible_));
  carets_.SetCellSize(cell, canvas.textWidth("X"));
  // The caret is shared by all controls, so it is linked again if another one has taken it over.
  if (!carets_.Linked() || plat::Caret::instance().owner() != this) {
    carets_.Unlink();
    carets_.Link();
  }
  carets_.SetPosition(x, std::max(0, (height() - cell) / 2));
}

void TWidBaseEntryField::paint(plat::Canvas& canvas, const plat::Rect& clip) {
  plat::Rect r = clientRect();
  bool hasFocus = focused();
  plat::Color back = color(), fore = font().color();
  // Disabled colours take precedence over error colours.
  if (!enabled()) {
    back = ToColor(DisabledColors.BackColor());
    fore = ToColor(DisabledColors.TextColor());
  } else if (model_.State() & efMarkedInvalid) {
    back = ToColor(ErrorColors.BackColor());
    fore = ToColor(ErrorColors.TextColor());
  }
  canvas.setFont(font());
  canvas.brush().color = back;
  canvas.fillRect(r);
  std::string shown = model_.DisplayText(hasFocus);
  // The text may have become shorter since the last scroll, and substr throws when the start lies
  // past the end.
  if (firstVisible_ > static_cast<int>(shown.size())) firstVisible_ = 0;
  std::string visibleText = shown.substr(firstVisible_);
  int x = model_.TextMargin();
  int textWidth = canvas.textWidth(visibleText);
  // Text too wide for the field starts at the left margin even when right-aligned.
  if ((model_.RightAlign || model_.FieldKind == 2) && textWidth <= r.width() - 2 * model_.TextMargin())
    x = r.width() - model_.TextMargin() - textWidth;
  int y = (r.height() - canvas.textHeight("Xg")) / 2;
  const std::string& raw = model_.Text();
  // Drawn one character at a time because each may need its own colours; selection colours win
  // over the control character colour, and SelEnd itself is not selected.
  for (int i = firstVisible_; i < static_cast<int>(shown.size()); ++i) {
    std::string ch = shown.substr(i, 1);
    bool selected = hasFocus && i >= model_.SelStart() && i < model_.SelEnd();
    bool control = i < static_cast<int>(raw.size()) && static_cast<uint8_t>(raw[i]) >= 1 &&
                   static_cast<uint8_t>(raw[i]) <= 31;
    canvas.brush().color = selected ? ToColor(HighlightColors.BackColor()) : back;
    canvas.font().setColor(selected  ? ToColor(HighlightColors.TextColor())
                           : control ? ControlCharColor
                                     : fore);
    canvas.textOut(x, y, ch);
    x += canvas.textWidth(ch);
  }
}

TWidCustomPictureField::TWidCustomPictureField(plat::Component* owner) : TWidPictureBase(owner) {}

void TWidCustomPictureField::SetDataType(uint8_t t) {
  model_.SetDataType(t);
  invalidate();
}

void TWidCustomPictureField::SetPictureMask(const std::string& m) {
  model_.SetPictureMask(m);
  invalidate();
}

void TWidCustomPictureField::SetMaxLength(uint16_t n) {
  model_.SetMaxLength(n);
  invalidate();
}

// Fills in the current date or time at once, and only if the data type is already a date or time,
// so the type has to be set first.
void TWidCustomPictureField::SetInitDateTime(bool on) {
  initDateTime_ = on;
  if (!on) return;
  if (DataType() == pftDate) SetFieldAsDate(CurrentDate());
  if (DataType() == pftTime) {
    model_.SetFieldAsTime(CurrentTime());
    invalidate();
  }
}

// Takes over the model's settings and the colours listed here; DisabledColors, font and bounds are
// not touched.
void TWidCustomPictureField::Assign(const TWidCustomPictureField& other) {
  model_.AssignFrom(other.model_);
  setColor(other.color());
  ControlCharColor = other.ControlCharColor;
  ErrorColors.Assign(other.ErrorColors);
  HighlightColors.Assign(other.HighlightColors);
  invalidate();
}

// Goes through PerformCommand, so beep, OnChange and redraw follow just as for the key.
void TWidCustomPictureField::StepValueUp() {
  PerformCommand(ccInc);
}
void TWidCustomPictureField::StepValueDown() {
  PerformCommand(ccDec);
}

}  // namespace forms
