/*
 * Turns a command or a typed character into a change of an entry field's text under its picture
 * mask. Perform is the entry point: it turns away edits of a read-only field, runs the command and
 * returns an outcome that tells the caller whether to redraw, beep, change fields or fill the
 * clipboard. Text, caret, anchor and selection are the shared state, and deleting and inserting
 * shift characters only between two literals of the mask. Typing and pasting save that state first
 * so that refused input can be rolled back. Stepping reads the text as a value, changes it and
 * writes it back.
 */
#include "forms/entryfieldmodel.h"

// Typing, deleting and stepping in an entry field: what a key does to the
// text under its picture mask.

#include <algorithm>
#include <cmath>

#include "forms/widchars.h"
#include "forms/widexcpt.h"
#include "foundation/shortstr.h"

namespace forms {

// --- editing -------------------------------------------------------------------

int EntryFieldModel::NextEditable(int pos) const {
  while (pos < maxLength_ && !IsNonLiteral(pos)) ++pos;
  // With no editable place left the result is maxLength_, one past the last place, so callers must
  // compare it before they use it as an index.
  return pos;
}

// Starts at pos itself and gives a negative number when nothing editable lies at or before it.
// Callers pass caret_ - 1, which may already be -1.
int EntryFieldModel::PrevEditable(int pos) const {
  while (pos >= 0 && !IsNonLiteral(pos)) --pos;
  return pos;
}

// The stretch of editable places around pos, as a half-open pair. With five places and a literal
// at 2, RunAt(4) gives {3, 5}. On the literal itself the run before it is found: RunAt(2) gives
// {0, 2}.
std::pair<int, int> EntryFieldModel::RunAt(int pos) const {
  int b = pos, e = pos;
  while (b > 0 && IsNonLiteral(b - 1)) --b;
  while (e < maxLength_ && IsNonLiteral(e)) ++e;
  return {b, e};
}

// Keeps caret, anchor and selection consistent. Without extend the anchor follows the caret and
// the selection becomes empty; with it the anchor stays, so an anchor at 5 and a caret moved to 2
// select 2 up to 5. The caret may stand at maxLength_, behind the last place.
void EntryFieldModel::MoveCaret(int pos, bool extend) {
  caret_ = std::clamp(pos, 0, static_cast<int>(maxLength_));
  if (!extend) anchor_ = caret_;
  selStart_ = std::min(anchor_, caret_);
  selEnd_ = std::max(anchor_, caret_);
}

// Blanks the selected places instead of closing the gap, and keeps the literals among them. It
// does not report the change: callers set the outcome themselves. The text is written by index,
// hence EnsureFullText first.
void EntryFieldModel::DeleteSelection() {
  EnsureFullText();
  for (int i = selStart_; i < selEnd_ && i < maxLength_; ++i)
    if (IsNonLiteral(i)) text_[i] = ' ';
  MoveCaret(NextEditable(selStart_), false);
}

// Removes one place by pulling the rest of its run to the left and blanking the run's last place.
// Literals and later runs stay put: removing place 0 of "12.34" gives "2 .34". On a literal it
// does nothing. The caller must have called EnsureFullText.
void EntryFieldModel::ShiftLeftInRun(int pos) {
  auto [b, e] = RunAt(pos);
  for (int i = pos; i < e - 1; ++i) text_[i] = text_[i + 1];
  if (e > pos) text_[e - 1] = ' ';
}

void EntryFieldModel::MarkChanged(CommandOutcome& out) {
  out.textChanged = true;
  out.redraw = true;
  // While efStoringValue is set the change still shows in the outcome but does not count as a
  // modification.
  if (!(state_ & efStoringValue)) SetModified(true);
}

EntryFieldModel::EditState EntryFieldModel::SaveEditState() const {
  return {text_, caret_, anchor_, selStart_, selEnd_, state_};
}

// The state bits go back together with the text, so a rolled-back change does not leave state bits
// set on an unchanged field.
void EntryFieldModel::RestoreEditState(const EditState& s) {
  text_ = s.text;
  caret_ = s.caret, anchor_ = s.anchor, selStart_ = s.selStart, selEnd_ = s.selEnd;
  state_ = s.state;
}

bool EntryFieldModel::TypeChar(char c, CommandOutcome& out) {
  bool literal = ctrlCharNext_;
  // The prefix is used up before anything can fail, so it applies to one character even when that
  // character is refused.
  ctrlCharNext_ = false;
  // Keeps the low five bits, which makes the control code: 'A' (0x41) and 'a' (0x61) both become
  // 0x01.
  if (literal) c = static_cast<char>(c & 0x1F);
  // A refused character leaves the field as it was, selection included, so
  // that what the user sees is what the field took.
  const EditState before = SaveEditState();
  // Deleting the selection already writes to the outcome, so the outcome is saved along with the
  // field to be rolled back too.
  const CommandOutcome outcome = out;
  bool taken = false;
  if (!literal && dataType_ == pftString && !foundation::HasCodePage437Form(c)) {
    // The text is stored in code page 437: the euro sign goes in as its
    // letters when they fit, anything else without a form there is refused.
    taken = c == foundation::kEuroSign;
    // The letters go in one at a time, and the first that fails stops the rest. If only E and U
    // find a place, the restore below takes them out again. Any other character without a form
    // starts with taken false, so no letter is placed for it.
    for (const char letter : {'E', 'U', 'R'}) taken = taken && PlaceTypedChar(letter, false, out);
    if (!taken) out.moveNext = false;
  } else {
    taken = PlaceTypedChar(c, literal, out);
  }
  if (taken) return true;
  RestoreEditState(before);
  // The wish to move on survives the rollback, since a full field is the very case that raises it.
  // A refused character beeps unless the focus moves on; a numeric field beeps even then.
  const bool moveNext = out.moveNext;
  out = outcome;
  out.moveNext = moveNext;
  out.beep = !moveNext || IsNumericType(dataType_);
  return false;
}

// May return false after the selection has been blanked, so it must be called through TypeChar,
// which restores the field.
bool EntryFieldModel::PlaceTypedChar(char c, bool literal, CommandOutcome& out) {
  if (HasSelection()) {
    DeleteSelection();
    out.textChanged = out.redraw = true;
  }
  EnsureFullText();
  // Stays -1 for fields that are not numeric and for control characters, which turns off the
  // separator handling and the integer part rule below.
  const int dp = IsNumericType(dataType_) && !literal ? DecimalPointPos() : -1;
  // The number's integer places lie before the point; a digit never slips
  // behind it, and the point is reached only by typing it.
  const bool integerPart = dp > 0 && caret_ <= dp && PrevEditable(dp - 1) >= 0;
  // Point and comma both count as the separator, whatever the field displays. The key jumps to the
  // first place behind the point and counts as a change only if aligning the integer part altered
  // the text.
  if (dp >= 0 && (c == '.' || c == ',')) {
    if (caret_ > dp) return false;  // a second decimal separator
    std::string before = text_;
    AlignIntegerPart(dp);
    if (text_ != before) MarkChanged(out);
    MoveCaret(NextEditable(dp + 1), false);
    out.redraw = true;
    return true;
  }
  int pos = NextEditable(caret_);
  int last = LastEditable();
  // After typing into a one-place field the caret stands at 1, behind the only place; going back
  // to 0 lets the next key replace the character.
  if (maxLength_ == 1 && pos > last) pos = 0;  // a one-place field types over its place
  // With places 0 to 2 before a point at 3, a caret waiting at 3 finds no place below 3, so the
  // digit is refused instead of landing among the decimals.
  if (integerPart && pos >= dp) return false;
  if (pos > last || !IsNonLiteral(pos)) {
    if (AutoAdvanceChar) out.moveNext = true;
    return false;
  }
  char prev = pos > 0 ? text_[pos - 1] : ' ';
  // The mask may hand back a different character than the one typed, so the returned one is
  // stored. A control character bypasses the mask.
  std::optional<char> accepted =
      literal ? std::optional<char>(c) : AcceptCharForMask(MaskCharAt(pos), c, prev, true, *Intl, *UserData);
  if (!accepted) return false;
  // Makes room inside the run only, and only if its last place is blank. Typing 9 at the start of
  // "12 " gives "912", while "123" refuses it. On the last place itself there is nothing to push,
  // so the character there is overwritten.
  if (InsertMode() && InsertPushes) {
    auto [b, e] = RunAt(pos);
    if (text_[e - 1] != ' ' && e - 1 != pos) return false;  // the run is full: nothing is pushed out
    for (int i = e - 1; i > pos; --i) text_[i] = text_[i - 1];
  }
  text_[pos] = *accepted;
  MarkChanged(out);
  int next = NextEditable(pos + 1);
  if (integerPart && next > dp) next = dp;  // the caret waits at the point
  // The caret stops right behind the last editable place, not behind literals that may end the
  // mask.
  MoveCaret(next > last ? last + 1 : next, false);
  return true;
}

// Runs one command on the field. The typed character matters only for ccTypedChar and the paste
// text only for ccPaste; focused is handed to the stepping code, which does nothing without the
// focus.
CommandOutcome EntryFieldModel::Perform(uint16_t command, char typed, const std::string& paste,
                                        bool focused) {
  CommandOutcome out;
  if (command == ccNone) return out;
  if (command == ccUndo) command = ccRestore;
  if (command == ccIns && InsertModeForced()) return out;
  // The range test depends on the numeric order of the command codes: a code placed between
  // ccCtrlChar and ccDelWord counts as editing and is refused in a read-only field.
  bool editing = command == ccPaste || command == ccBack || (command >= ccCtrlChar && command <= ccDelWord) ||
                 command == ccInc || command == ccIns || command == ccRestore || command == ccTypedChar;
  if (ReadOnly && editing) {
    out.beep = BeepOnError;
    return out;
  }
  if (command == ccTypedChar && typed == 0) return out;
  if (command != ccTypedChar) CleanSemiLiterals();
  int oldCaret = caret_, oldStart = selStart_, oldEnd = selEnd_;
  // Words are separated by blanks in the text; literals of the mask count as part of a word. In
  // "ab cd" a step left from 5 lands on 3 and from there on 0, and a step right from 0 lands on 3.
  auto wordLeft = [&](int p) {
    while (p > 0 && text_[p - 1] == ' ') --p;
    while (p > 0 && text_[p - 1] != ' ') --p;
    return p;
  };
  auto wordRight = [&](int p) {
    int n = static_cast<int>(text_.size());
    while (p < n && text_[p] != ' ') ++p;
    while (p < n && text_[p] == ' ') ++p;
    return p;
  };
  bool oneWord = dataType_ == pftChar || dataType_ == pftBoolean || dataType_ == pftYesNo;
  switch (command) {
    case ccTypedChar:
      TypeChar(typed, out);
      break;
    case ccCtrlChar:
      // Only sets a flag, which the next TypeChar consumes.
      ctrlCharNext_ = true;
      break;
    case ccBack:
      if (HasSelection()) {
        DeleteSelection();
        MarkChanged(out);
      } else {
        EnsureFullText();
        // Steps back over literals: with the caret at 3 in "12.34", place 1 is removed, the text
        // becomes "1 .34" and the caret goes to 1.
        int p = PrevEditable(caret_ - 1);
        if (p >= 0) {
          ShiftLeftInRun(p);
          MoveCaret(p, false);
          MarkChanged(out);
        }
      }
      break;
    case ccDel:
      if (HasSelection()) {
        DeleteSelection();
        MarkChanged(out);
      } else if (IsNonLiteral(caret_) && caret_ < static_cast<int>(text_.size())) {
        EnsureFullText();
        ShiftLeftInRun(caret_);
        MarkChanged(out);
      }
      break;
    // Clears from the start of the run, not of the field, and moves the rest of the run there:
    // "1234" with the caret at 2 becomes "34" and two blanks.
    case ccDelBol: {
      EnsureFullText();
      auto [b, e] = RunAt(caret_);
      int n = caret_ - b;
      if (n > 0) {
        std::string rest = text_.substr(caret_, e - caret_) + std::string(n, ' ');
        text_.replace(b, e - b, rest);
        MoveCaret(b, false);
        MarkChanged(out);
      }
      break;
    }
    // Stops at the next literal, so the runs behind it keep their text.
    case ccDelEol: {
      EnsureFullText();
      auto [b, e] = RunAt(caret_);
      if (e > caret_) {
        text_.replace(caret_, e - caret_, std::string(e - caret_, ' '));
        MarkChanged(out);
      }
      break;
    }
    case ccDelLine:
      EnsureFullText();
      for (int i = 0; i < maxLength_; ++i)
        if (IsNonLiteral(i)) text_[i] = ' ';
      MoveCaret(FirstEditable(), false);
      MarkChanged(out);
      break;
    case ccDelWord:
      if (HasSelection()) {
        DeleteSelection();
        MarkChanged(out);
      } else {
        EnsureFullText();
        int e = wordRight(caret_);
        // The end is fixed before the loop, and each pass removes the place under the caret.
        // Shifting stays inside the run, so in "12.34" from place 0 the digits before the point go
        // and those behind it remain.
        for (int i = caret_; i < e; ++i) ShiftLeftInRun(caret_);
        if (e > caret_) MarkChanged(out);
      }
      break;
    case ccCopy:
      out.clipboard = SelectionClipboardText();
      break;
    case ccCut:
      if (HasSelection()) {
        out.clipboard = SelectionClipboardText();
        DeleteSelection();
        MarkChanged(out);
      }
      break;
    case ccPaste: {
      // Saved before the selection is deleted, so a refused number also brings back what was
      // selected.
      const EditState before = SaveEditState();
      if (HasSelection()) {
        DeleteSelection();
        MarkChanged(out);
      }
      bool refused = false;
      for (char c : paste) {
        if (c == '\r' || c == '\n') break;  // a single-line field takes the first line only
        // Each character gets an outcome of its own. Only its text change is passed on, so a paste
        // that fills the field does not send the focus to the next one.
        CommandOutcome one;
        if (c == '\0' || !TypeChar(c, one)) refused = true;  // NUL: no window character
        if (one.textChanged) MarkChanged(out);
        if (one.moveNext || (refused && IsNumericType(dataType_))) break;
      }
      // Part of an amount would be a different amount: a number is pasted
      // whole or not at all.
      if (refused && IsNumericType(dataType_)) {
        // Pasting "12x4" into a numeric field that refuses the x restores the old content and
        // beeps. A text field skips refused characters, keeps the rest and beeps as well.
        RestoreEditState(before);
        out = {};
      }
      out.beep = refused;
      break;
    }
    case ccHome:
      MoveCaret(FirstEditable(), false);
      break;
    case ccEnd: {
      CaretToEndOfText();
      break;
    }
    case ccLeft:
    case ccRight: {
      bool left = command == ccLeft;
      if (left) {
        int p = PrevEditable(caret_ - 1);
        // Nothing editable lies to the left, so the caret stays and the caller may be asked to
        // leave the field. Moving the caret to its own position empties the selection.
        if (p < FirstEditable() || p < 0) {
          if (AutoAdvanceLeftRight) out.movePrev = true;
          MoveCaret(caret_, false);
        } else {
          MoveCaret(p, false);
        }
      } else {
        int last = LastEditable();
        // Right first goes to the place behind the last one and asks for the next field only from
        // there. With the last place at 4, one press moves from 4 to 5 and the next one leaves.
        if (caret_ > last) {
          if (AutoAdvanceLeftRight) out.moveNext = true;
          MoveCaret(caret_, false);
        } else {
          int p = NextEditable(caret_ + 1);
          MoveCaret(p > last ? last + 1 : p, false);
        }
      }
      break;
    }
    case ccWordLeft:
      MoveCaret(oneWord ? 0 : wordLeft(caret_), false);
      break;
    case ccWordRight:
      MoveCaret(oneWord ? static_cast<int>(text_.size()) : wordRight(caret_), false);
      break;
    case ccUp:
    case ccDown:
      // The arrows have three meanings, tested in this order: leave the field, step the value, or
      // else act as left and right.
      if (autoAdvanceUpDown_) {
        (command == ccUp ? out.movePrev : out.moveNext) = true;
      } else if (arrowIncDec_) {
        if (StepValue(true, command == ccUp ? 1 : -1, focused)) MarkChanged(out);
        MoveCaret(caret_, false);
      } else {
        return Perform(command == ccUp ? ccLeft : ccRight, 0, {}, focused);
      }
      break;
    case ccInc:
    case ccDec: {
      int c = caret_;
      if (StepValue(true, command == ccInc ? 1 : -1, focused)) MarkChanged(out);
      // The caret returns to where it stood because it selects the unit of a date or time:
      // repeated steps then keep changing the same day, month or hour.
      caret_ = std::min<int>(c, maxLength_);
      anchor_ = caret_;
      selStart_ = selEnd_ = 0;  // the step empties the selection
      out.redraw = true;
      break;
    }
    case ccIns:
      out.toggleInsert = true;
      SetInsertMode(!InsertMode());
      break;
    case ccRestore:
      // The order matters: MarkChanged sets the modified state, which is then cleared because the
      // saved text is back.
      if (Restore()) MarkChanged(out), SetModified(false);
      break;
    case ccCompleteDate:
    case ccCompleteTime: {
      if (dataType_ != (command == ccCompleteDate ? pftDate : pftTime)) break;
      std::string now = dataType_ == pftDate
                            ? Intl->DateToMaskText(CurrentDate(), mask_, false, EffectiveEpoch())
                            : Intl->TimeToMaskText(CurrentTime(), mask_, false);
      EnsureFullText();
      // With the whole text selected, all of it is replaced. Otherwise only the run at the caret
      // is filled in: with the caret in the month of a date, day and year stay.
      if (selStart_ == 0 && selEnd_ >= static_cast<int>(text_.size())) {
        text_ = now;
      } else {
        auto [b, e] = RunAt(caret_);
        for (int i = b; i < e && i < static_cast<int>(now.size()); ++i) text_[i] = now[i];
      }
      MarkChanged(out);
      break;
    }
    case ccExtendLeft:
      // Extending to the left skips literals, while extending to the right goes one place at a
      // time. Both stop at the ends of the text.
      MoveCaret(std::max(PrevEditable(caret_ - 1), 0), true);
      break;
    case ccExtendRight:
      MoveCaret(std::min(caret_ + 1, static_cast<int>(text_.size())), true);
      break;
    case ccExtendHome:
      MoveCaret(0, true);
      break;
    case ccExtendEnd:
      MoveCaret(static_cast<int>(text_.size()), true);
      break;
    case ccExtWordLeft:
      MoveCaret(oneWord ? 0 : wordLeft(caret_), true);
      break;
    case ccExtWordRight:
      MoveCaret(oneWord ? static_cast<int>(text_.size()) : wordRight(caret_), true);
      break;
    default:
      break;
  }
  // Catches commands that only moved the caret or changed the selection and so did not go through
  // MarkChanged.
  if (caret_ != oldCaret || selStart_ != oldStart || selEnd_ != oldEnd) out.redraw = true;
  return out;
}

std::string EntryFieldModel::SelectionClipboardText() const {
  if (!HasSelection()) return {};
  std::string display = DisplayText(true);
  std::string r;
  for (int i = selStart_; i < selEnd_ && i < static_cast<int>(text_.size()); ++i) {
    uint8_t c = static_cast<uint8_t>(text_[i]);
    // The copy takes what DisplayText gives for each place rather than the stored character,
    // except for codes 1 to 31, which are copied as stored.
    r += c >= 1 && c <= 31 ? text_[i] : display[i];
  }
  return r;
}

void EntryFieldModel::OnGainFocus() {
  RebuildFlags();
}

void EntryFieldModel::OnLoseFocus() {
  if (state_ & efModified) AlignDecimal();
  if (needsRedisplay_) {
    needsRedisplay_ = false;
    FieldValue v;
    // Writes the value back only if the text can be read as one, so an unfinished number stays as
    // typed.
    if (IsNumericType(dataType_) && GetValue(v) == 0) PutValue(v);
  }
}

bool EntryFieldModel::Restore() {
  if (!hasSaved_) return false;
  text_ = savedText_;
  MoveCaret(0, false);
  return true;
}

// --- stepping ---------------------------------------------------------------------

bool EntryFieldModel::StepValue(bool wrap, double amount, bool focused) {
  // Only the focused field steps. The wrap argument decides what happens at the end of the range:
  // go on at the other end, or refuse.
  if (!focused) return false;
  bool changed = false;
  switch (dataType_) {
    case pftChar:
    case pftBoolean:
    case pftYesNo:
      changed = StepChar(wrap, amount);
      break;
    case pftDate:
      changed = StepDate(wrap, amount);
      break;
    case pftTime:
      changed = StepTime(wrap, amount);
      break;
    default:
      if (IsIntegerType(dataType_))
        changed = StepInteger(wrap, amount);
      else if (IsFloatType(dataType_))
        changed = StepFloat(wrap, amount);
  }
  if (changed) CleanSemiLiterals();
  return changed;
}

bool EntryFieldModel::StepChar(bool wrap, double amount) {
  // Boolean and yes/no fields have two values, so any step flips them, whatever its direction or
  // size.
  if (dataType_ != pftChar) {
    bool v = GetFieldAsBoolean();
    PutValue(!v);
    return true;
  }
  FieldValue cur;
  GetValue(cur);
  int lo = static_cast<uint8_t>(FieldValueAsInt(rangeLo_)),
      hi = static_cast<uint8_t>(FieldValueAsInt(rangeHi_));
  // Equal bounds mean that no range is set; all codes except 0 are then tried.
  if (lo == hi) lo = 1, hi = 255;
  int c = static_cast<uint8_t>(FieldValueAsInt(cur));
  int dir = amount < 0 ? -1 : 1;
  // Only the sign of the amount counts. The search goes to the next character that the mask
  // accepts, and 256 tries cover every code, so a mask that accepts none ends the loop instead of
  // running forever.
  for (int n = 0; n < 256; ++n) {
    c += dir;
    if (c > hi) {
      if (!wrap) return false;
      c = lo;
    } else if (c < lo) {
      if (!wrap) return false;
      c = hi;
    }
    if (AcceptCharForMask(MaskCharAt(0), static_cast<char>(c), ' ', false, *Intl, *UserData)) {
      PutValue(static_cast<char>(c));
      return true;
    }
  }
  return false;
}

bool EntryFieldModel::FieldTextToLong(const std::string& text, int32_t& out) const {
  std::string t = TrimBlanksWid(text);
  // A blank field counts as 0, so it can be stepped without typing a number first.
  if (t.empty()) {
    out = 0;
    return true;
  }
  NumberBase base = BaseOfMask(mask_);
  if (base == NumberBase::Decimal) {
    auto d = TextToLong(t);
    if (d) out = *d;
    return d.has_value();
  }
  auto v = TextToValue(pftLongInt, t, base, *Intl, {}, {}, 0);
  if (v) out = static_cast<int32_t>(FieldValueAsInt(*v));
  return v.has_value();
}

// Copies the settings only; the other field's text, caret and saved text are not taken over. The
// length is held at 1 or more while the mask is set and gets its real value afterwards, before the
// flags are rebuilt.
void EntryFieldModel::AssignFrom(const EntryFieldModel& o) {
  SetDataType(o.dataType_);
  AutoAdvanceChar = o.AutoAdvanceChar;
  AutoAdvanceLeftRight = o.AutoAdvanceLeftRight;
  autoAdvanceUpDown_ = o.autoAdvanceUpDown_;
  arrowIncDec_ = o.arrowIncDec_;
  AutoSelect = o.AutoSelect;
  BeepOnError = o.BeepOnError;
  CaretToEnd = o.CaretToEnd;
  DecimalPlaces = o.DecimalPlaces;
  epoch_ = o.epoch_;
  forceInsert_ = o.forceInsert_;
  forceOvertype_ = o.forceOvertype_;
  InputRequired = o.InputRequired;
  InsertPushes = o.InsertPushes;
  maxLength_ = std::max<uint16_t>(o.maxLength_, 1);
  PadChar = o.PadChar;
  passwordChar_ = o.passwordChar_;
  PasswordMode = o.PasswordMode;
  mask_.clear();
  SetPictureMask(o.mask_);
  maxLength_ = o.maxLength_;
  RebuildFlags();
  rangeHi_ = o.rangeHi_;
  rangeLo_ = o.rangeLo_;
  ReadOnly = o.ReadOnly;
  rightJustify_ = o.rightJustify_;
  SoftValidation = o.SoftValidation;
  StripLiterals = o.StripLiterals;
  textMargin_ = o.textMargin_;
  trimBlanks_ = o.trimBlanks_;
  Uninitialized = o.Uninitialized;
  ZeroDisplay = o.ZeroDisplay;
  ZeroDisplayValue = o.ZeroDisplayValue;
}

bool EntryFieldModel::StepInteger(bool wrap, double amount) {
  int32_t value = 0;
  if (!FieldTextToLong(StripMaskText(), value)) return false;
  auto [lo, hi] = IntegerRange();
  // The fraction of the amount is dropped. The sum is formed in 64 bits, so stepping up from
  // 2147483647 cannot overflow before the clamp.
  int64_t step = static_cast<int64_t>(std::trunc(amount));
  int64_t r;
  // Wrapping happens only from a bound. In a range of 1 to 10, a step of 5 from 8 stops at 10, and
  // the next one goes to 1.
  if (step < 0 && value <= lo) {
    if (!wrap) return false;
    r = hi;
  } else if (step > 0 && value >= hi) {
    if (!wrap) return false;
    r = lo;
  } else {
    r = value + step;
  }
  r = std::clamp(r, lo, hi);
  PutValue(r);
  return true;
}

bool EntryFieldModel::StepFloat(bool wrap, double amount) {
  std::string t = NormalizeNumberText(StripMaskText(), Intl->DecimalChar);
  if (t.empty()) t.push_back('0');
  auto v = TextToValue(pftExtended, t, NumberBase::Decimal, *Intl, {}, {}, 0);
  if (!v) return false;
  long double value = FieldValueAsFloat(*v);
  auto [lo, hi] = FloatRange();
  if (dataType_ == pftComp) value = std::nearbyintl(value);
  long double r;
  if (amount < 0 && value <= lo) {
    if (!wrap) return false;
    r = hi;
  } else if (amount > 0 && value >= hi) {
    if (!wrap) return false;
    r = lo;
  } else {
    r = value + amount;
  }
  if (dataType_ == pftComp) r = std::nearbyintl(r);
  r = std::clamp(r, lo, hi);
  // Rounds the result to what the field's type can hold, so the text shows the value that would be
  // stored.
  if (dataType_ == pftReal) r = foundation::Real48(r).value();
  if (dataType_ == pftSingle) r = static_cast<float>(r);
  if (dataType_ == pftDouble) r = static_cast<double>(r);
  PutValue(r);
  return true;
}

char EntryFieldModel::UnitAtCaret() const {
  // A caret behind the end counts as the last place, and a caret on a literal belongs to the unit
  // before it: in "dd.mm.yyyy" position 5 gives 'm'. An empty mask gives 0.
  int p = std::min<int>(caret_, static_cast<int>(mask_.size()) - 1);
  while (p > 0 && !IsEditable(p)) --p;
  return p >= 0 ? mask_[p] : 0;
}

bool EntryFieldModel::StepDate(bool wrap, double amount) {
  WidDate d = Intl->MaskTextToDate(text_, mask_, EffectiveEpoch());
  if (d == BadDate) return false;
  int32_t n = static_cast<int32_t>(std::trunc(amount));
  char unit = UnitAtCaret();
  auto [lo, hi] = DateTimeRange();
  WidDate r = d;
  bool days = unit == 'd' || unit == 'D';
  bool months = unit == 'm' || unit == 'M' || unit == 'n' || unit == 'N';
  bool years = unit == 'y';
  if (days)
    r = d + n;
  else if (months)
    r = IncDateMonthsYears(d, n, 0);
  else if (years)
    r = IncDateMonthsYears(d, 0, n);
  // A step that yields no date at all is sorted by its direction, so it is handled like one that
  // left the range on that side.
  bool below = r == BadDate ? n < 0 : r < lo;
  bool above = r == BadDate ? n > 0 : r > hi;
  if (below || above) {
    if (!wrap) return false;
    if (days || (!months && !years)) {
      r = static_cast<WidDate>(below ? hi : lo);
    } else {
      int dd, mm, yy, ed, em, ey;
      DateToDMY(d, dd, mm, yy);
      DateToDMY(static_cast<WidDate>(below ? hi : lo), ed, em, ey);
      // A month step takes month and year from the opposite bound, a year step only the year. The
      // day is kept as far as the month is long enough.
      int month = months ? em : mm;
      int day = std::min(dd, DaysInMonth(month, ey, 0));
      r = DMYToDate(day, month, ey, 0);
      int32_t back = below ? -1 : 1;
      // Moves the date on until it is inside the range. With a range from 2020-03-15 to
      // 2024-12-31, a month up from 2024-12-10 gives 2020-03-10, which is too early, so it becomes
      // 2020-04-10.
      while (r != BadDate && (below ? r > hi : r < lo)) {
        WidDate next = months ? IncDateMonthsYears(r, back, 0) : IncDateMonthsYears(r, 0, back);
        if (next == BadDate) break;
        r = next;
      }
    }
  }
  if (r == BadDate) return false;
  text_ = Intl->DateToMaskText(r, mask_, false, EffectiveEpoch());
  selStart_ = 0;
  selEnd_ = static_cast<int>(text_.size());
  return true;
}

bool EntryFieldModel::StepTime(bool wrap, double amount) {
  WidTime t = Intl->MaskTextToTime(text_, mask_);
  if (t == BadTime) return false;
  // Size and direction are separated: the size is split into hours, minutes and seconds, and the
  // sign picks adding or subtracting. A step of 90 minutes is 5400 seconds, hence 1 hour and 30
  // minutes.
  int64_t n = static_cast<int64_t>(std::fabs(std::trunc(amount)));
  char unit = UnitAtCaret();
  int64_t secs = 0;
  if (unit == 'h' || unit == 'H')
    secs = n * 3600;
  else if (unit == 'm' || unit == 'M')
    secs = n * 60;
  else if (unit == 's' || unit == 'S')
    secs = n;
  else if (unit == 't')
    secs = n * 12 * 3600;
  auto [lo, hi] = DateTimeRange();
  WidTime r = t;
  if (secs != 0) {
    uint8_t h = static_cast<uint8_t>(secs / 3600 % 24), m = static_cast<uint8_t>(secs / 60 % 60),
            s = static_cast<uint8_t>(secs % 60);
    bool up = amount > 0;
    r = up ? IncTimeOfDay(t, h, m, s) : DecTimeOfDay(t, h, m, s);
    // A clock time that got smaller on the way up has passed midnight: 23:30 plus one hour is
    // 00:30. Without wrap such a step is refused.
    bool out = up ? (r < t || r > hi) : (r > t || r < lo);
    if (out && !wrap) return false;
  }
  text_ = Intl->TimeToMaskText(r, mask_, false);
  selStart_ = 0;
  selEnd_ = static_cast<int>(text_.size());
  return true;
}

}  // namespace forms
