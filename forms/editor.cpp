/*
 * Implements a text editing control over a list of paragraphs, which several editors linked in a
 * ring can share. Keys are translated into command codes, and ProcessCommand carries these out;
 * typed characters, the mouse and the clipboard lead to the same editing and caret methods. An
 * edit changes the list, places the caret through SetCaretPara and ends in Changed, which
 * reformats before it fires OnChange. Positions are paragraph and character counted from 1, while
 * lines are the wrapped rows on the screen and display columns count tabs at their full width.
 * Edits of several steps are bracketed by BeginGroup and EndGroup of the list.
 */
#include "forms/editor.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "forms/markerglyphs.h"
#include "foundation/shortstr.h"
#include "platform/application.h"
#include "platform/io/application_hooks.h"
#include "platform/canvas.h"
#include "platform/clipboard.h"

namespace forms {

namespace {
constexpr uint32_t kMsgShowStatus = 0x7F02;
// InsertString hands text to the list in slices of this size; a slice may grow up to 65520 bytes
// to take in a run of line ends.
constexpr size_t kPasteSlice = 61440;
}  // namespace

// Letters, digits, the underscore and bytes from 0x80 up are not in the list, so umlauts belong to
// words. Word moves, word deletion, double clicks and the whole-word search share this test.
bool IsEditorWordDelimiter(char c) {
  static constexpr std::string_view kDelims = "\t'\r\n `\",./?;:<>[]{}-=\\+|()%@&^$#!~*";
  return kDelims.find(c) != std::string_view::npos;
}

TWidCustomEditor::TWidCustomEditor(plat::Component* owner)
    : TWidEditBase(owner),
      HighlightColors(plat::clHighlight.value, plat::clHighlightText.value),
      list_(std::make_shared<TParaList>(false, 8192)) {
  setColor(plat::clWindow);
  setTabStop(true);
  // A new font changes the character size, on which the visible line and column counts rest.
  fixedFont_.OnChange = [this] { Reformat(); };
  Measure();
}

TWidCustomEditor::~TWidCustomEditor() {
  // The other editors of the ring must no longer reach this one through their links once it is
  // destroyed.
  LeaveRing();
}

void TWidCustomEditor::SetWordWrap(bool on) {
  list_->SetWordWrap(on);
  // Wrapping and scrolling past the end exclude each other. SetScrollPastEnd calls back with
  // false, which skips this block, so the option it has just set survives.
  if (on) {
    wrapAtLeft_ = true;
    scrollPastEnd_ = false;
  }
  Reformat();
}
void TWidCustomEditor::SetWrapColumn(int32_t c) {
  list_->SetWrapColumn(c);
  Reformat();
}
void TWidCustomEditor::SetTabSize(uint8_t s) {
  list_->SetTabSize(s);
  Reformat();
}
void TWidCustomEditor::SetScrollPastEnd(bool on) {
  scrollPastEnd_ = on;
  if (on) SetWordWrap(false);
}
void TWidCustomEditor::SetUndoBufferSize(uint16_t size) {
  // The size is kept here as well because Clear needs it to build the next list.
  undoSize_ = size;
  list_->SetUndoBufferSize(size);
}

std::string_view TWidCustomEditor::ParaView(int32_t para) const {
  return list_->ParaText(para);
}
int32_t TWidCustomEditor::ParaLen(int32_t para) const {
  return static_cast<int32_t>(ParaView(para).size());
}

void TWidCustomEditor::Clear() {
  // A new text keeps the settings of the old one.
  auto fresh = std::make_shared<TParaList>(list_->WordWrap(), undoSize_);
  fresh->SetWrapColumn(list_->WrapColumn());
  fresh->SetTabSize(list_->TabSize());
  fresh->ParaLimit = list_->ParaLimit;
  fresh->ByteLimit = list_->ByteLimit;
  fresh->ParaLengthLimit = list_->ParaLengthLimit;
  // The whole ring gets the new text; the others follow in Reformat.
  for (TWidCustomEditor* e = ringNext_; e != this; e = e->ringNext_) e->list_ = fresh;
  list_ = std::move(fresh);
  caret_ = anchor_ = {};
  topLine_ = 1;
  hOffset_ = 0;
  Reformat();
}

// Adds the text as new paragraphs at the end, cut into pieces no longer than the paragraph limit.
// The loop body runs at least once, so an empty text still adds an empty paragraph. Errors come
// back as a code and do not go through DoOnError.
uint16_t TWidCustomEditor::AppendText(std::string_view text) {
  std::string rest(text);
  const bool wasRunning = list_->Undos().GroupOpen();
  (void)wasRunning;
  // Appended text is not undoable: the buffer is emptied afterwards.
  uint16_t code = kEdOk;
  do {
    std::string piece = rest;
    const int32_t limit = list_->ParaLengthLimit;
    if (static_cast<int32_t>(piece.size()) > limit) {
      // Cuts behind the last blank within the limit. With a limit of 10, "alpha beta gamma"
      // becomes "alpha " and "beta gamma". Without a blank, or with one just at the start, the
      // piece is cut hard at the limit.
      size_t cut = piece.find_last_of(" \t", static_cast<size_t>(limit) - 1);
      cut = cut == std::string::npos || cut == 0 ? static_cast<size_t>(limit) : cut + 1;
      piece.resize(cut);
    }
    rest.erase(0, piece.size());
    if (TrimWhiteSpace)
      while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.pop_back();
    // An untouched text already has one empty paragraph, and the first piece fills it instead of
    // leaving an empty line on top. Setting Modified below for an empty piece keeps the next call
    // from taking the same paragraph again.
    const bool firstEmpty = list_->ParaCount() == 1 && ParaLen(1) == 0 && !list_->Modified;
    code =
        firstEmpty ? list_->InsertText(1, 1, piece) : list_->InsertParagraphAfter(list_->ParaCount(), piece);
    if (firstEmpty && piece.empty()) list_->Modified = true;  // the first paragraph is taken
  } while (code == kEdOk && !rest.empty());
  list_->Undos().Clear();
  Reformat();
  return code;
}

// Paragraphs count from 1. The result is a view and not a copy, so use it before the text changes.
std::string_view TWidCustomEditor::GetParagraph(int32_t n) const {
  if (n < 1 || n > list_->ParaCount()) throw EInvalidLineOrPara();
  return ParaView(n);
}

void TWidCustomEditor::Measure() {
  const plat::Font& f = fixedFont_.Font();
  // The average width of the 52 letters serves as the width of every column; painting and mouse
  // hits count in the same unit.
  charWidth_ = std::max(1, plat::TextWidth(f, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 52);
  lineHeight_ = plat::TextHeight(f) + 1;
  // Scroll bars can appear or vanish and so change the client area that the counts come from. The
  // sizes are taken again until two rounds agree, with three rounds as the limit.
  for (int round = 0; round < 3; ++round) {
    const plat::Rect r = clientRect();
    const int32_t lines = std::max(1, r.height() / lineHeight_);
    const int32_t cols = std::max(1, (r.width() - LeftMargin - RightMargin) / charWidth_);
    const bool same = lines == visLines_ && cols == visCols_;
    visLines_ = lines;
    visCols_ = cols;
    UpdateScrollBars();
    if (same && round > 0) break;
  }
}

void TWidCustomEditor::onResize() {
  Reformat();
}

void TWidCustomEditor::UpdateScrollBars() {
  // n is the last line that can stand on top. Above 32767 the bar counts in steps of vFactor_: for
  // n = 100000 the factor is (100000 / 32768) * 2 = 6 and the range ends at 16666. onVScroll
  // multiplies by the same factor.
  const int32_t n = std::max(0, LineCount() - (visLines_ - 1));
  vFactor_ = n > 32767 ? (n / 32768) * 2 : 1;
  vertScrollBar().setAlwaysVisible(ScrollBarsAlways);
  horzScrollBar().setAlwaysVisible(ScrollBarsAlways);
  vertScrollBar().setRange(1, std::max(1, n / vFactor_));
  vertScrollBar().setPosition(topLine_ / vFactor_);
  horzScrollBar().setRange(0, std::min(512, WordWrap() ? WrapColumn() : ParaLengthLimit()));
  horzScrollBar().setPosition(hOffset_);
}

int32_t TWidCustomEditor::CaretLine() const {
  return list_->ParaPosToLine(caret_.para, caret_.pos).first;
}

int32_t TWidCustomEditor::CaretColumn() const {
  auto [line, col] = list_->ParaPosToLine(caret_.para, caret_.pos);
  // The column on the screen, counted from 1: a tab before the caret counts for all the columns it
  // fills.
  return DisplayColumnOf(list_->LineText(line), col, TabSize()) + 1;
}

// The way back from a screen position to the text. Line and column are clamped, so callers may
// pass values beyond the ends.
EditorPos TWidCustomEditor::LineColToPos(int32_t line, int32_t displayCol) {
  line = std::clamp(line, 1, LineCount());
  const TParaList::LineRef r = list_->LineToParagraph(line);
  const int32_t start = r.node->LineStart(r.lineInPara);
  std::string_view text = r.node->GetLine(r.lineInPara);
  int32_t idx = IndexAtDisplayColumn(text, std::max(displayCol, 1) - 1, TabSize());
  const bool lastOfPara = r.lineInPara == r.node->LineCount();
  int32_t maxIdx = static_cast<int32_t>(text.size());
  // A wrapped line of 10 characters that starts the paragraph allows positions 1 to 10; as the
  // last line of its paragraph it would also allow 11, behind the text.
  if (!lastOfPara && maxIdx > 0) --maxIdx;  // behind it lies the next line
  if (scrollPastEnd_ && lastOfPara) maxIdx = ParaLengthLimit();
  idx = std::clamp(idx, 0, maxIdx);
  return {r.para, start + idx + 1};
}

// Moves the caret, scrolls it into view and updates the status. Without extend the anchor follows
// and the selection collapses; with it the anchor stays. The wanted column is set anew here, which
// MoveLines has to undo.
void TWidCustomEditor::SetCaretPara(int32_t para, int32_t pos, bool extend) {
  const EditorPos oldCaret = caret_, oldAnchor = anchor_;
  caret_ = ClampPos({para, pos});
  if (!extend) anchor_ = caret_;
  wantedCol_ = CaretColumn();
  // Scroll so that the caret line and column are visible.
  const int32_t line = CaretLine();
  int32_t top = topLine_;
  if (line < top) top = line;
  if (line > top + visLines_ - 1) top = line - (visLines_ - 1);
  int32_t off = hOffset_;
  if (wantedCol_ - 1 < off) off = wantedCol_ - 1;
  // With 80 visible columns and no offset, column 81 gives an offset of 1, so columns 2 to 81
  // show.
  if (wantedCol_ - 1 >= off + visCols_) off = wantedCol_ - visCols_;
  ScrollBy(off - hOffset_, top - topLine_);
  if (oldCaret != caret_ || oldAnchor != anchor_) invalidate();
  // ScrollBy returns early when nothing scrolls, so the caret has to be placed here in any case.
  ShowCaretPos();
}

void TWidCustomEditor::SetCaret(int32_t line, int32_t col) {
  const EditorPos p = LineColToPos(line, col);
  SetCaretPara(p.para, p.pos);
}

// The first call collapses the selection at the anchor and the second extends it. The end may lie
// before the anchor; the caret is then at the start of the selection.
void TWidCustomEditor::SetSelection(EditorPos anchor, EditorPos end) {
  SetCaretPara(anchor.para, anchor.pos);
  SetCaretPara(end.para, end.pos, true);
}

std::string TWidCustomEditor::SelectedText() const {
  const EditorPos a = SelStart(), b = SelEnd();
  std::string out;
  for (int32_t p = a.para; p <= b.para; ++p) {
    // Positions may lie behind the end of a paragraph, so both ends are cut to its length.
    // Paragraphs are joined with a carriage return and line feed, while wrapped lines add nothing.
    std::string_view t = ParaView(p);
    const size_t from = p == a.para ? std::min<size_t>(a.pos - 1, t.size()) : 0;
    const size_t to = p == b.para ? std::min<size_t>(b.pos - 1, t.size()) : t.size();
    if (p > a.para) out += "\r\n";
    if (to > from) out.append(t.substr(from, to - from));
  }
  return out;
}

void TWidCustomEditor::SetTopLine(int32_t line) {
  if (line < 1 || line > LineCount()) throw EInvalidLineOrPara();
  ScrollBy(0, line - topLine_);
}

void TWidCustomEditor::ScrollBy(int32_t cols, int32_t lines) {
  const int32_t off = std::max(0, hOffset_ + cols);
  const int32_t top = std::clamp(topLine_ + lines, 1, std::max(1, LineCount() - (visLines_ - 1)));
  if (off == hOffset_ && top == topLine_) return;
  const bool topChanged = top != topLine_;
  hOffset_ = off;
  topLine_ = top;
  UpdateScrollBars();
  invalidate();
  ShowCaretPos();
  // The handler runs after the new position is stored and shown, and not for a purely sideways
  // scroll.
  if (topChanged && OnTopLineChanged) OnTopLineChanged(*this, topLine_);
}

void TWidCustomEditor::ShowCaretPos() {
  const int32_t line = CaretLine(), col = CaretColumn();
  // The status is posted, not reported directly, so OnShowStatus runs from onMessage when the
  // message is delivered. Column and line travel in w and l and must be unpacked the same way
  // there.
  plat::Application::instance().postMessage(*this, plat::Message{.id = kMsgShowStatus, .w = col, .l = line});
  plat::Caret& sys = plat::Caret::instance();
  // The system caret is shared, so an editor that does not own it must not move it. A caret line
  // outside the window puts it at -100, out of sight.
  if (sys.owner() != this) return;
  if (line >= topLine_ && line < topLine_ + visLines_)
    sys.setPos((col - hOffset_ - 1) * charWidth_ + LeftMargin, (line - topLine_) * lineHeight_);
  else
    sys.setPos(-100, -100);
}

void TWidCustomEditor::onMessage(plat::Message& m) {
  if (m.id == kMsgShowStatus) {
    if (OnShowStatus) OnShowStatus(*this, static_cast<int32_t>(m.l), static_cast<int32_t>(m.w));
    return;
  }
  TWidEditBase::onMessage(m);
}

// With an OnError handler the call returns and the caller goes on; without one it throws. Code
// behind a failed Check must be right in both cases.
void TWidCustomEditor::DoOnError(uint16_t code) {
  if (code == kEdOk) return;
  if (OnError) {
    OnError(*this, code);
    return;
  }
  throw EEditorError(EditorErrorText(code), code);
}

bool TWidCustomEditor::Check(uint16_t code) {
  if (code == kEdOk) return true;
  // The text may have changed before the error.
  TellRing();
  DoOnError(code);
  return false;
}

void TWidCustomEditor::Changed() {
  // Reformatting comes first so that the OnChange handler finds lines and scroll range matching
  // the new text.
  Reformat();
  if (OnChange) OnChange(*this);
}

// Leaves the caret at the start of the deleted range and does not call Changed; the caller does so
// once its whole edit is finished.
void TWidCustomEditor::DeleteSelection() {
  if (!HasSelection()) return;
  const EditorPos a = SelStart(), b = SelEnd();
  list_->DeleteRange(a.para, a.pos, b.para, b.pos);
  SetCaretPara(a.para, a.pos);
}

// With CodePage437Text set, only characters with a form in that code page are accepted, and the
// euro sign besides.
bool TWidCustomEditor::Takes(char c) const {
  return !CodePage437Text || c == foundation::kEuroSign || foundation::HasCodePage437Form(c);
}

void TWidCustomEditor::InsertChar(char c) {
  if (ReadOnly()) return;
  if (!Takes(c)) {
    plat::Beep();
    return;
  }
  // Removing the selection and inserting the character form one undo group. wasOpen goes back to
  // EndGroup so that a group opened further out stays open.
  const bool wasOpen = list_->BeginGroup();
  DeleteSelection();
  uint16_t code;
  // Overwriting needs a character under the caret; at the end of a paragraph the new one is
  // inserted.
  if (!InsertMode && caret_.pos <= ParaLen(caret_.para))
    code = list_->ReplaceText(caret_.para, caret_.pos, 1, std::string(1, c));
  else
    code = list_->InsertText(caret_.para, caret_.pos, std::string(1, c));
  list_->EndGroup(wasOpen);
  if (!Check(code)) return;
  SetCaretPara(caret_.para, caret_.pos + 1);
  Changed();
}

void TWidCustomEditor::NewLine() {
  // In overwrite mode or a read-only text, Enter merely moves on to the next paragraph, or to the
  // end of the last one.
  if (ReadOnly() || !InsertMode) {
    if (caret_.para < ParagraphCount())
      SetCaretPara(caret_.para + 1, 1);
    else
      SetCaretPara(caret_.para, ParaLen(caret_.para) + 1);
    return;
  }
  {
    const bool wasOpen = list_->BeginGroup();
    DeleteSelection();
    list_->EndGroup(wasOpen);
  }
  // The indent comes from the blanks at the start of the paragraph, but just those left of the
  // caret: with four blanks and the caret at position 3, two count. It is kept as a display width,
  // so tabs count in full.
  int32_t indent = 0;
  if (AutoIndent) {
    std::string_view t = ParaView(caret_.para);
    size_t n = 0;
    while (n < t.size() && n + 1 < static_cast<size_t>(caret_.pos) && (t[n] == ' ' || t[n] == '\t')) ++n;
    indent = DisplayColumnOf(t, static_cast<int32_t>(n), TabSize());
  }
  int32_t inserted = 0;
  if (!Check(list_->CheckLimits(caret_.para, 1, indent + 2))) return;
  // A tab size other than 0 is passed just for real tabs. The indent may then take fewer
  // characters than columns, so the caret goes behind the count returned in inserted.
  const uint16_t code = list_->SplitParagraph(caret_.para, caret_.pos, true, indent,
                                              TabType == TTabType::ttReal ? TabSize() : 0, &inserted);
  if (!Check(code)) return;
  SetCaretPara(caret_.para + 1, inserted + 1);
  Changed();
}

void TWidCustomEditor::InsertTab() {
  if (ReadOnly()) return;
  const bool wasOpen = list_->BeginGroup();
  DeleteSelection();
  std::string text;
  const int32_t col = CaretColumn();  // 1-based display column
  const int ts = std::max<int>(1, TabSize());
  // Fills up to the next tab stop: with a tab size of 8 and column 11, 8 - 10 % 8 = 6 blanks lead
  // to column 17.
  auto fixed = [&] { return std::string(static_cast<size_t>(ts - (col - 1) % ts), ' '); };
  if (TabType == TTabType::ttReal) {
    text.assign(1, '\t');
  } else if (TabType == TTabType::ttFixed) {
    text = fixed();
  } else {
    // Smart: to the next word start of the line above (else below).
    auto target = [&](int32_t line) -> int32_t {
      if (line < 1 || line > LineCount()) return 0;
      const std::string t = ExpandTabs(list_->LineText(line), ts);
      size_t c = static_cast<size_t>(col - 1);
      if (c >= t.size()) return 0;
      while (c < t.size() && t[c] != ' ') ++c;
      while (c < t.size() && t[c] == ' ') ++c;
      return c < t.size() ? static_cast<int32_t>(c) + 1 : 0;
    };
    const int32_t line = CaretLine();
    // The line above goes first, then the one below; without a target to the right, the fixed
    // stops serve.
    int32_t to = target(line - 1);
    if (to == 0 && line < LineCount()) to = target(line + 1);
    text = to > col ? std::string(static_cast<size_t>(to - col), ' ') : fixed();
  }
  const uint16_t code = list_->InsertText(caret_.para, caret_.pos, text);
  list_->EndGroup(wasOpen);
  if (!Check(code)) return;
  SetCaretPara(caret_.para, std::max(caret_.pos, 1) + static_cast<int32_t>(text.size()) +
                                std::max(0, caret_.pos - 1 - ParaLen(caret_.para)));
  Changed();
}

void TWidCustomEditor::Undo() {
  // The list reports the place of the change in p and pos, and the caret follows it there. Redo
  // works the same way.
  int32_t p = 1, pos = 1;
  if (!list_->Undo(p, pos)) {
    plat::Beep();
    return;
  }
  SetCaretPara(p, pos);
  Changed();
}

void TWidCustomEditor::Redo() {
  int32_t p = 1, pos = 1;
  if (!list_->Redo(p, pos)) {
    plat::Beep();
    return;
  }
  SetCaretPara(p, pos);
  Changed();
}

void TWidCustomEditor::CopyToClipboard() {
  if (!HasSelection()) return;
  plat::Clipboard::setText(SelectedText());
}

void TWidCustomEditor::Cut() {
  if (ReadOnly() || !HasSelection()) return;
  // The copy has to come before the deletion. Without a selection the clipboard keeps what it has.
  CopyToClipboard();
  DeleteSelection();
  Changed();
}

// Replaces the selection with text of any number of lines. p and pos carry the insertion point
// from one slice to the next and end as the new caret; after an error the remaining slices are not
// inserted.
void TWidCustomEditor::InsertString(std::string_view text) {
  if (ReadOnly()) return;
  const bool wasOpen = list_->BeginGroup();
  DeleteSelection();
  int32_t p = caret_.para, pos = caret_.pos;
  uint16_t code = kEdOk;
  // Slices end behind a run of line ends so that no line end is split.
  while (!text.empty() && code == kEdOk) {
    size_t n = std::min(text.size(), kPasteSlice);
    while (n < text.size() && n < 65520 && (text[n] == '\r' || text[n] == '\n')) ++n;
    code = list_->InsertMultiLineText(p, pos, text.substr(0, n));
    text.remove_prefix(n);
  }
  list_->EndGroup(wasOpen);
  if (code == kEdOk) SetCaretPara(p, pos);
  Check(code);
  Changed();
}

void TWidCustomEditor::Paste() {
  if (ReadOnly() || !plat::Clipboard::hasText()) return;
  std::string text = plat::Clipboard::text().value_or("");
  const auto refused = std::remove_if(text.begin(), text.end(), [this](char c) { return !Takes(c); });
  // Characters that Takes refuses are removed with a single beep, and the rest is still pasted.
  if (refused != text.end()) {
    plat::Beep();
    text.erase(refused, text.end());
  }
  InsertString(text);
}

void TWidCustomEditor::SetMarker(int index) {
  list_->SetMarker(index, caret_.para, caret_.pos);
}

void TWidCustomEditor::SetMarkerAt(int index, int32_t line, int32_t col) {
  // LineColToPos would quietly clamp a bad line, so the range is tested here and an exception
  // thrown.
  if (line < 1 || line > LineCount() || col < 1) throw EInvalidLineOrCol();
  const EditorPos p = LineColToPos(line, col);
  list_->SetMarker(index, p.para, p.pos);
}

void TWidCustomEditor::MoveLines(int32_t dline, bool extend) {
  // The wanted column outlives the move: going from column 40 over a line of 10 characters puts
  // the caret at its end, and the next longer line brings it back to column 40.
  const int32_t col = wantedCol_;
  const EditorPos p = LineColToPos(CaretLine() + dline, col);
  SetCaretPara(p.para, p.pos, extend);
  wantedCol_ = col;
}

void TWidCustomEditor::WordRight(bool extend) {
  std::string_view t = ParaView(caret_.para);
  int32_t i = caret_.pos - 1;
  const int32_t n = static_cast<int32_t>(t.size());
  // At the end of a paragraph the caret goes to the start of the next one. Otherwise it passes the
  // rest of the word and the delimiters behind it: in "foo, bar" it goes from position 1 to 6.
  if (i >= n) {
    if (caret_.para < ParagraphCount()) SetCaretPara(caret_.para + 1, 1, extend);
    return;
  }
  while (i < n && !IsEditorWordDelimiter(t[i])) ++i;
  while (i < n && IsEditorWordDelimiter(t[i])) ++i;
  SetCaretPara(caret_.para, i + 1, extend);
}

void TWidCustomEditor::WordLeft(bool extend) {
  std::string_view t = ParaView(caret_.para);
  // The caret may stand behind the text, so the index is cut to its length first. The steps mirror
  // WordRight: delimiters first, then the word, to its first character.
  int32_t i = std::min<int32_t>(caret_.pos - 1, static_cast<int32_t>(t.size()));
  if (i == 0) {
    if (caret_.para > 1) SetCaretPara(caret_.para - 1, ParaLen(caret_.para - 1) + 1, extend);
    return;
  }
  while (i > 0 && IsEditorWordDelimiter(t[i - 1])) --i;
  while (i > 0 && !IsEditorWordDelimiter(t[i - 1])) --i;
  SetCaretPara(caret_.para, i + 1, extend);
}

// Returns true when the command is dealt with, even if nothing changed; false lets onKeyDown try
// its own handling of Enter and Tab.
bool TWidCustomEditor::ProcessCommand(uint16_t cmd) {
  // This relies on the extending commands having consecutive codes from ccExtendDown to
  // ccExtWordRight. A new one must be placed within that range to extend the selection.
  const bool ext = cmd >= ccExtendDown && cmd <= ccExtWordRight;
  const int32_t line = CaretLine();
  const bool changing = cmd == ccBack || cmd == ccCut || cmd == ccDel || cmd == ccDelBol || cmd == ccDelEol ||
                        cmd == ccDelLine || cmd == ccDelWord || cmd == ccNewLine || cmd == ccPaste ||
                        cmd == ccRedo || cmd == ccTab || cmd == ccUndo || cmd == ccTypedChar;
  // Changing commands are swallowed in a read-only text. Backspace is let through because it then
  // acts as a move to the left.
  if (changing && ReadOnly() && cmd != ccBack) return true;
  switch (cmd) {
    case ccBack:
      if (ReadOnly()) return ProcessCommand(ccLeft);
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret_.pos > 1) {
        // Behind the end of a paragraph there is nothing to delete, so the caret just steps back.
        if (caret_.pos - 1 <= ParaLen(caret_.para)) list_->DeleteText(caret_.para, caret_.pos - 1, 1);
        SetCaretPara(caret_.para, caret_.pos - 1);
      } else if (caret_.para > 1) {
        const int32_t prevLen = ParaLen(caret_.para - 1);
        // At the start of a paragraph the caret lands where the two texts meet, which is why the
        // previous length is taken before the join.
        if (!Check(list_->JoinParagraphs(caret_.para - 1, prevLen + 1))) return true;
        SetCaretPara(caret_.para - 1, prevLen + 1);
      } else {
        return true;
      }
      Changed();
      return true;
    case ccDel:
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret_.pos <= ParaLen(caret_.para)) {
        list_->DeleteText(caret_.para, caret_.pos, 1);
      } else if (caret_.para < ParagraphCount()) {
        if (!Check(list_->JoinParagraphs(caret_.para, caret_.pos))) return true;
      }
      SetCaretPara(caret_.para, caret_.pos);
      Changed();
      return true;
    case ccDelBol: {
      // LineToParaPos gives an offset from 0. For a wrapped line at offset 20 with the caret at
      // 26, the deletion starts at 21 and takes the 5 characters up to the caret.
      const int32_t start = list_->LineToParaPos(line).second + 1;
      list_->DeleteText(caret_.para, start, caret_.pos - start);
      SetCaretPara(caret_.para, start);
      Changed();
      return true;
    }
    case ccDelEol: {
      // Up to the end of the wrapped line, not into the next one.
      const int32_t lineEnd =
          list_->LineToParaPos(line).second + static_cast<int32_t>(list_->LineText(line).size());
      list_->DeleteText(caret_.para, caret_.pos, lineEnd - (caret_.pos - 1));
      Changed();
      return true;
    }
    case ccDelLine:
      // Without wrapping, the paragraph goes together with its end, so the next one moves up. In
      // the last paragraph, or with wrapping, just the text of the line goes.
      if (caret_.para < ParagraphCount() && !WordWrap())
        list_->DeleteRange(caret_.para, 1, caret_.para + 1, 1);
      else
        list_->DeleteText(caret_.para, list_->LineToParaPos(line).second + 1,
                          static_cast<int32_t>(list_->LineText(line).size()));
      SetCaretPara(caret_.para, 1);
      Changed();
      return true;
    case ccDelWord: {
      if (HasSelection()) {
        DeleteSelection();
      } else {
        std::string_view t = ParaView(caret_.para);
        int32_t i = caret_.pos - 1;
        const int32_t n = static_cast<int32_t>(t.size());
        while (i < n && !IsEditorWordDelimiter(t[i])) ++i;
        while (i < n && (t[i] == ' ' || t[i] == '\t')) ++i;
        // On a delimiter other than a blank neither loop moves, so one character is taken;
        // otherwise the command would do nothing there.
        if (i == caret_.pos - 1 && i < n) ++i;
        list_->DeleteText(caret_.para, caret_.pos, i - (caret_.pos - 1));
      }
      Changed();
      return true;
    }
    case ccUp:
    case ccExtendUp:
      MoveLines(-1, ext);
      return true;
    case ccDown:
    case ccExtendDown:
      MoveLines(1, ext);
      return true;
    case ccLeft:
    case ccExtendLeft:
      if (caret_.pos > 1)
        SetCaretPara(caret_.para, caret_.pos - 1, ext);
      else if (wrapAtLeft_ && caret_.para > 1)
        SetCaretPara(caret_.para - 1, ParaLen(caret_.para - 1) + 1, ext);
      return true;
    case ccRight:
    case ccExtendRight:
      if (caret_.pos <= ParaLen(caret_.para) || scrollPastEnd_)
        SetCaretPara(caret_.para, caret_.pos + 1, ext);
      else if (caret_.para < ParagraphCount())
        SetCaretPara(caret_.para + 1, 1, ext);
      return true;
    case ccHome:
    case ccExtendHome:
      SetCaretPara(caret_.para, list_->LineToParaPos(line).second + 1, ext);
      return true;
    case ccEnd:
    case ccExtendEnd: {
      // The huge column is clamped by LineColToPos. On a wrapped line that is the place before its
      // last character, since the place behind it belongs to the next line.
      const EditorPos p = LineColToPos(line, INT32_MAX / 2);
      SetCaretPara(p.para, p.pos, ext);
      return true;
    }
    case ccNextPage:
    case ccExtendPgDn:
      // A page is one line less than the window, so one line stays in view for orientation.
      MoveLines(visLines_ - 1, ext);
      return true;
    case ccPrevPage:
    case ccExtendPgUp:
      MoveLines(-(visLines_ - 1), ext);
      return true;
    case ccTopOfPage:
    case ccExtTopOfPage:
      MoveLines(topLine_ - line, ext);
      return true;
    case ccBotOfPage:
    case ccExtBotOfPage:
      MoveLines(std::min(LineCount(), topLine_ + visLines_ - 1) - line, ext);
      return true;
    case ccFirstPage:
    case ccExtFirstPage:
      SetCaretPara(1, 1, ext);
      return true;
    case ccLastPage:
    case ccExtLastPage:
      SetCaretPara(ParagraphCount(), ParaLen(ParagraphCount()) + 1, ext);
      return true;
    case ccWordLeft:
    case ccExtWordLeft:
      WordLeft(ext);
      return true;
    case ccWordRight:
    case ccExtWordRight:
      WordRight(ext);
      return true;
    case ccCopy:
      CopyToClipboard();
      return true;
    case ccCut:
      Cut();
      return true;
    case ccPaste:
      Paste();
      return true;
    case ccIns:
      InsertMode = !InsertMode;
      return true;
    case ccNewLine:
      NewLine();
      return true;
    case ccUndo:
      Undo();
      return true;
    case ccRedo:
      Redo();
      return true;
    case ccTab:
      InsertTab();
      return true;
    case ccScrollDown:
      ScrollBy(0, 1);
      return true;
    case ccScrollUp:
      ScrollBy(0, -1);
      return true;
    case ccCtrlChar:
      return true;
    default:
      break;
  }
  if (cmd >= ccGotoMarker0 && cmd <= ccGotoMarker9) {
    const TextMarker m = list_->Marker(cmd - ccGotoMarker0);
    // Going to an unset marker does nothing but still counts as handled.
    if (m.IsSet()) SetCaretPara(m.para, m.pos);
    return true;
  }
  if (cmd >= ccSetMarker0 && cmd <= ccSetMarker9) {
    SetMarker(cmd - ccSetMarker0);
    invalidate();
    return true;
  }
  if (cmd >= ccUserFirst) {
    if (OnUserCommand) OnUserCommand(*this, cmd);
    return true;
  }
  return false;
}

int32_t TWidCustomEditor::SearchText(const std::string& text, uint16_t options) {
  // Clearing both replace options guarantees that a search leaves the text alone.
  return Replace(text, {}, options & ~(kSearchReplace | kSearchReplaceAll));
}

// Finds or replaces text and returns the number of replacements for a replace-all; otherwise it
// returns 1 when a hit was selected and 0 when none was.
int32_t TWidCustomEditor::Replace(const std::string& text, const std::string& replacement, uint16_t o) {
  if (text.empty()) return 0;
  if ((o & (kSearchReplace | kSearchReplaceAll)) && ReadOnly()) return 0;
  plat::BusyCursor busy;
  const bool back = o & kSearchBackwards, matchCase = o & kSearchMatchCase;
  auto up = [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Folds a to z and the accented letters from 0xE0 to 0xFE by 32, so 0xE4 becomes 0xC4. 0xF7 is
    // left out because it is the division sign in Latin-1 and no letter.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 32);
    return c;
  };
  auto same = [&](char a, char b) { return matchCase ? a == b : up(a) == up(b); };
  auto wholeWordAt = [&](std::string_view t, size_t at) {
    const bool before = at == 0 || IsEditorWordDelimiter(t[at - 1]);
    const size_t e = at + text.size();
    return before && (e >= t.size() || IsEditorWordDelimiter(t[e]));
  };
  // Starting behind the selection, or before it when searching backwards, makes a repeated search
  // go on from the last hit.
  EditorPos from = back ? SelStart() : SelEnd();
  EditorPos rangeA{1, 1}, rangeB{ParagraphCount(), ParaLen(ParagraphCount()) + 1};
  if (o & kSearchInSelection) {
    rangeA = SelStart();
    rangeB = SelEnd();
    from = back ? rangeB : rangeA;
  } else if (o & kSearchWholeText) {
    from = back ? rangeB : rangeA;
  }
  int32_t count = 0;
  const bool all = o & kSearchReplaceAll;
  // A selection that equals the pattern is replaced first.
  if ((o & kSearchReplace) && !all && HasSelection() && SelStart().para == SelEnd().para &&
      SelectedText().size() == text.size() &&
      std::equal(text.begin(), text.end(), SelectedText().begin(), same)) {
    // This confirms the hit an earlier search selected; the code below then selects the next one.
    // The result speaks of that next hit and not of this replacement.
    const EditorPos a = SelStart();
    if (!Check(list_->ReplaceText(a.para, a.pos, static_cast<int32_t>(text.size()), replacement))) return 0;
    from = {a.para, a.pos + static_cast<int32_t>(replacement.size())};
    SetCaretPara(from.para, from.pos);
    Changed();
  }
  // A replace-all forms one undo group. The true in the other case is never used, since EndGroup
  // is called just for all.
  const bool wasOpen = all ? list_->BeginGroup() : true;
  bool found = false;
  for (;;) {
    found = false;
    EditorPos hit;
    if (!back) {
      for (int32_t p = from.para; p <= rangeB.para && !found; ++p) {
        std::string_view t = ParaView(p);
        size_t start = p == from.para ? static_cast<size_t>(std::max(from.pos - 1, 0)) : 0;
        const size_t end = p == rangeB.para ? std::min<size_t>(rangeB.pos - 1, t.size()) : t.size();
        while (start + text.size() <= end) {
          auto it = std::search(t.begin() + start, t.begin() + end, text.begin(), text.end(), same);
          if (it == t.begin() + end) break;
          const size_t at = static_cast<size_t>(it - t.begin());
          if (!(o & kSearchWholeWords) || wholeWordAt(t, at)) {
            hit = {p, static_cast<int32_t>(at) + 1};
            found = true;
            break;
          }
          // After a hit that is no whole word the search goes on one character later, so
          // overlapping places are not missed.
          start = at + 1;
        }
      }
    } else {
      for (int32_t p = from.para; p >= rangeA.para && !found; --p) {
        std::string_view t = ParaView(p);
        size_t end = p == from.para ? std::min<size_t>(std::max(from.pos - 1, 0), t.size()) : t.size();
        const size_t begin = p == rangeA.para ? static_cast<size_t>(rangeA.pos - 1) : 0;
        // The loop tests at after lowering it: with an end of 10 and a pattern of 3 characters it
        // starts at 8 and first tries 7. A text shorter than the pattern starts at 0 and is not
        // tried.
        for (size_t at = end >= text.size() ? end - text.size() + 1 : 0; at-- > begin;) {
          if (at + text.size() > end) continue;
          if (std::equal(text.begin(), text.end(), t.begin() + at, same) &&
              (!(o & kSearchWholeWords) || wholeWordAt(t, at))) {
            hit = {p, static_cast<int32_t>(at) + 1};
            found = true;
            break;
          }
        }
      }
    }
    if (!found) break;
    if (!all) {
      SetSelection(hit, {hit.para, hit.pos + static_cast<int32_t>(text.size())});
      // Selects again with the ends swapped, so that after a backward search the caret stands at
      // the start of the hit.
      if (back) SetSelection({hit.para, hit.pos + static_cast<int32_t>(text.size())}, hit);
      return 1;
    }
    if (!Check(list_->ReplaceText(hit.para, hit.pos, static_cast<int32_t>(text.size()), replacement))) break;
    ++count;
    // The end of the range shifts with the text in its paragraph: replacing "DM" by "Euro" moves
    // it by 2. Otherwise later hits would be missed, or text outside the range changed.
    if (hit.para == rangeB.para) rangeB.pos += static_cast<int32_t>(replacement.size() - text.size());
    // Going on behind the inserted text keeps a replacement that contains the pattern, such as "a"
    // by "aa", from being searched again without end.
    from = back ? hit : EditorPos{hit.para, hit.pos + static_cast<int32_t>(replacement.size())};
  }
  if (all) {
    list_->EndGroup(wasOpen);
    if (count) Changed();
  }
  return count;
}

// ---- window handling ---------------------------------------------------------------

void TWidCustomEditor::onKeyDown(plat::KeyEvent& e) {
  if (e.vk == 0 || e.vk == plat::VK_SHIFT) return;
  // Only the character of this key can be suppressed.
  suppressChar_ = false;
  if ((e.shift & plat::kAlt) && (e.vk == plat::VK_TAB || e.vk == plat::VK_MENU)) return;
  const uint16_t cmd = RequireController().EntryCommands.TranslateKey(e.vk, e.shift);
  // The first key of a longer sequence is held back together with its character until the next key
  // decides.
  if (cmd == kSequencePending) {
    e.handled = suppressChar_ = true;
    return;
  }
  if (cmd != ccNone && cmd != kNoCommand && cmd != kSequenceBroken && ProcessCommand(cmd)) {
    e.handled = true;
    suppressChar_ = true;
    // Codes from ccTypedChar up leave the character to onChar, although the key itself counts as
    // handled.
    if (cmd >= ccTypedChar) suppressChar_ = false;
    return;
  }
  if (e.vk == plat::VK_RETURN && WantEnter) {
    NewLine();
    e.handled = suppressChar_ = true;
  } else if (e.vk == plat::VK_TAB && WantTab) {
    InsertTab();
    e.handled = suppressChar_ = true;
  } else if (e.vk == plat::VK_BACK) {
    suppressChar_ = true;
  }
}

void TWidCustomEditor::onChar(plat::CharEvent& e) {
  if (suppressChar_) {
    suppressChar_ = false;
    e.handled = true;
    return;
  }
  // Without the unsigned cast, characters from 0x80 up could be negative where char is signed, and
  // umlauts would be dropped along with the control characters.
  if (static_cast<unsigned char>(e.ch) >= 32) {
    InsertChar(e.ch);
    e.handled = true;
  }
}

plat::DialogCodes TWidCustomEditor::dialogCodes() const {
  // Tab is claimed just when WantTab is set, so that otherwise it can move to the next control.
  return plat::kWantArrows | plat::kWantChars | plat::kWantAllKeys | (WantTab ? plat::kWantTab : 0);
}

void TWidCustomEditor::onEnter(plat::Control* from) {
  focused_ = true;
  // Insert mode is taken from the controller on entry and handed back in onExit, so it carries
  // over from one editor to the next.
  if (TWidController* c = Controller()) InsertMode = c->InsertMode;
  // The caret must belong to this editor before ShowCaretPos, which does nothing otherwise. Two
  // pixels mean inserting, a full character overwriting.
  plat::Caret::instance().create(*this, InsertMode ? 2 : charWidth_, lineHeight_);
  plat::Caret::instance().show();
  ShowCaretPos();
  if (HideSelection) invalidate();
  TWidEditBase::onEnter(from);
}

void TWidCustomEditor::onExit(plat::Control* to) {
  focused_ = false;
  // Another control may already have taken the caret, which must then be left alone.
  if (plat::Caret::instance().owner() == this) plat::Caret::instance().destroy();
  if (TWidController* c = Controller()) c->InsertMode = InsertMode;
  if (HideSelection) invalidate();
  TWidEditBase::onExit(to);
}

EditorPos TWidCustomEditor::PointToPos(plat::Point p) {
  // A point above the window counts as the line before the top one, so dragging upwards scrolls.
  const int32_t line = topLine_ + std::max(0, p.y) / lineHeight_ - (p.y < 0 ? 1 : 0);
  // Adding half a character rounds to the nearer gap: at a width of 8, 3 pixels into the text give
  // column 1 and 5 pixels column 2.
  const int32_t col = hOffset_ + (std::max(0, p.x - LeftMargin) + charWidth_ / 2) / charWidth_ + 1;
  return LineColToPos(line, col);
}

void TWidCustomEditor::onMouseDown(plat::MouseEvent& e) {
  if (e.button != plat::MouseButton::Left) return;
  if (!focused()) setFocus();
  const EditorPos p = PointToPos(e.pos);
  if (e.pos.x <= LeftMargin) {
    // A click in the left margin selects the whole paragraph; with Shift the old anchor stays and
    // the selection grows to its end.
    SetCaretPara(p.para, 1, e.shift & plat::kShift);
    SetCaretPara(p.para, ParaLen(p.para) + 1, true);
  } else {
    SetCaretPara(p.para, p.pos, e.shift & plat::kShift);
  }
  dragging_ = true;
  // Capturing the mouse keeps the moves coming while the pointer is outside the window; onMouseUp
  // releases it.
  captureMouse();
}

void TWidCustomEditor::onMouseMove(plat::MouseEvent& e) {
  if (!dragging_ || !e.leftDown) return;
  const EditorPos p = PointToPos(e.pos);
  SetCaretPara(p.para, p.pos, true);
}

void TWidCustomEditor::onMouseUp(plat::MouseEvent&) {
  if (!dragging_) return;
  dragging_ = false;
  releaseMouse();
}

void TWidCustomEditor::onDblClick(plat::MouseEvent& e) {
  const EditorPos p = PointToPos(e.pos);
  if (e.pos.x <= LeftMargin) {
    SetSelection({p.para, 1}, {p.para, ParaLen(p.para) + 1});
    return;
  }
  std::string_view t = ParaView(p.para);
  // Goes back to the start of the word, then takes in the word and the blanks behind it.
  int32_t b = std::min<int32_t>(p.pos - 1, static_cast<int32_t>(t.size()));
  while (b > 0 && !IsEditorWordDelimiter(t[b - 1])) --b;
  int32_t en = b;
  while (en < static_cast<int32_t>(t.size()) && !IsEditorWordDelimiter(t[en])) ++en;
  while (en < static_cast<int32_t>(t.size()) && (t[en] == ' ' || t[en] == '\t')) ++en;
  SetSelection({p.para, b + 1}, {p.para, en + 1});
}

void TWidCustomEditor::onVScroll(plat::ScrollCode code, int pos) {
  switch (code) {
    case plat::ScrollCode::LineUp:
      ScrollBy(0, -1);
      break;
    case plat::ScrollCode::LineDown:
      ScrollBy(0, 1);
      break;
    case plat::ScrollCode::PageUp:
      ScrollBy(0, -visLines_);
      break;
    case plat::ScrollCode::PageDown:
      ScrollBy(0, visLines_);
      break;
    case plat::ScrollCode::ThumbPosition:
    case plat::ScrollCode::ThumbTrack:
      // The factor undoes the scaling of UpdateScrollBars. Its division drops a remainder, 16666 *
      // 6 = 99996 instead of 100000, so at the end of the bar LineCount is used and ScrollBy
      // clamps it to the last page.
      ScrollBy(0, (pos >= vertScrollBar().max() ? LineCount() : pos * vFactor_) - topLine_);
      break;
    default:
      break;
  }
}

void TWidCustomEditor::onHScroll(plat::ScrollCode code, int pos) {
  switch (code) {
    case plat::ScrollCode::LineUp:
      ScrollBy(-1, 0);
      break;
    case plat::ScrollCode::LineDown:
      ScrollBy(1, 0);
      break;
    case plat::ScrollCode::PageUp:
      ScrollBy(-(visCols_ - 1), 0);
      break;
    case plat::ScrollCode::PageDown:
      ScrollBy(visCols_ - 1, 0);
      break;
    case plat::ScrollCode::ThumbPosition:
    case plat::ScrollCode::ThumbTrack:
      // The bar holds the offset itself, so no factor is needed here.
      ScrollBy(pos - hOffset_, 0);
      break;
    default:
      break;
  }
}

void TWidCustomEditor::paint(plat::Canvas& canvas, const plat::Rect& clip) {
  const plat::Rect c = clientRect();
  canvas.setFont(fixedFont_.Font());
  canvas.setTransparentText(true);
  const bool showSel = HasSelection() && (focused_ || !HideSelection);
  const EditorPos sa = SelStart(), sb = SelEnd();
  // One row more than visLines_ is painted, for the line that is cut off at the bottom.
  for (int32_t row = 0; row <= visLines_; ++row) {
    const int32_t line = topLine_ + row;
    const plat::Rect r{0, row * lineHeight_, c.right, (row + 1) * lineHeight_};
    if (r.bottom < clip.top || r.top > clip.bottom) continue;
    canvas.brush().color = color();
    // The row is cleared before the test for the end of the text, so rows below the last line lose
    // their old contents too.
    canvas.fillRect(r);
    if (line > LineCount()) continue;
    const TParaList::LineRef ref = list_->LineToParagraph(line);
    const int32_t start = ref.node->LineStart(ref.lineInPara);
    std::string_view raw = ref.node->GetLine(ref.lineInPara);
    const std::string text = ExpandTabs(raw, TabSize());
    if (OnDrawLine) {
      bool wasDrawn = false;
      const auto [bl, bc] = list_->ParaPosToLine(sa.para, sa.pos);
      const auto [el, ec] = list_->ParaPosToLine(sb.para, sb.pos);
      // The handler gets the text with tabs expanded, and selection bounds as line and column from
      // 1. If it sets wasDrawn, just the bookmark is added.
      OnDrawLine(*this, DrawLineArgs{canvas, r, text, line, hOffset_ + 1, visCols_, bl, bc + 1, el, ec + 1},
                 wasDrawn);
      if (wasDrawn) {
        DrawBookmarkGlyph(canvas, line, r);
        continue;
      }
    }
    // One character beyond the full columns is taken, for the one partly visible at the right
    // edge.
    const std::string visible =
        hOffset_ < static_cast<int32_t>(text.size())
            ? text.substr(static_cast<size_t>(hOffset_), static_cast<size_t>(visCols_ + 1))
            : std::string();
    canvas.setClipRect(plat::Rect{LeftMargin, r.top, c.right - RightMargin, r.bottom});
    canvas.font().setColor(fixedFont_.Font().color());
    canvas.textOutFixed(LeftMargin, r.top, visible, charWidth_);
    // The selected part is painted over the normal text. The bounds are offsets within this line:
    // positions 3 to 6 in a first line give a = 2 and b = 5, so three characters.
    if (showSel && ref.para >= sa.para && ref.para <= sb.para) {
      const int32_t a = ref.para == sa.para ? std::max(sa.pos - 1 - start, 0) : 0;
      // On paragraphs before the last selected one the highlight runs one column past the text,
      // which shows that the line end is selected too.
      const int32_t b = ref.para == sb.para ? sb.pos - 1 - start : static_cast<int32_t>(raw.size()) + 1;
      if (b > a && b > 0) {
        const int32_t da = DisplayColumnOf(raw, a, TabSize()) - hOffset_;
        const int32_t db =
            DisplayColumnOf(raw, std::min<int32_t>(b, static_cast<int32_t>(raw.size()) + 1), TabSize()) -
            hOffset_;
        canvas.brush().color = plat::Color(HighlightColors.BackColor());
        const plat::Rect hr{LeftMargin + std::max(0, da) * charWidth_, r.top,
                            LeftMargin + std::max(0, db) * charWidth_, r.bottom};
        canvas.fillRect(hr);
        canvas.font().setColor(plat::Color(HighlightColors.TextColor()));
        if (da < static_cast<int32_t>(visible.size()) && db > 0)
          canvas.textOutFixed(hr.left, r.top,
                              visible.substr(std::max(0, da), std::max(0, db - std::max(0, da))), charWidth_);
      }
    }
    // The glyph lies in the left margin, which the clip rectangle for the text shuts out.
    canvas.setClipRect(c);
    DrawBookmarkGlyph(canvas, line, r);
  }
}

void TWidCustomEditor::DrawBookmarkGlyph(plat::Canvas& canvas, int32_t line, const plat::Rect& r) {
  if (!ShowBookmarks) return;
  const plat::Image& glyphs = MarkerGlyphs();
  // The image holds ten glyphs of equal width side by side, one for each marker number; nothing is
  // drawn when they are wider than the margin.
  const int gw = glyphs.width() / 10, gh = glyphs.height();
  if (gw < 1 || gw > LeftMargin) return;
  // The lowest-numbered bookmark on the line shows.
  for (int i = 0; i < 10; ++i) {
    const TextMarker m = list_->Marker(i);
    if (!m.IsSet() || list_->ParaPosToLine(m.para, m.pos).first != line) continue;
    // Centres the glyph when the line is at least 2 pixels taller, otherwise sets it at the top of
    // the row.
    const int y = lineHeight_ >= gh + 2 ? r.top + (lineHeight_ - gh) / 2 : r.top;
    canvas.copyRect(plat::Rect{1, y, 1 + gw, y + gh}, glyphs, plat::Rect{i * gw, 0, (i + 1) * gw, gh});
    return;
  }
}

}  // namespace forms
