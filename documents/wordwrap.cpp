/*
 * Keeps running text inside the right margin while characters are inserted and deleted. An insert
 * into a full line cuts off its trailing word and passes it to the next line, which may have to
 * push out its own last word, so a wrap can ripple downwards through WrapLineInto and
 * MoveWordToNextLine. A delete in insert mode goes the other way: RefillFromNextLine and
 * PullUpNextWord call each other, each line being refilled from the one below. Those calls share
 * one pull-up count, which stays used up until ResetPullUpBudget is called. The cursor line is
 * edited in CurrentLine and has to be written back before the functions that work on stored lines
 * touch it.
 */
#include "documents/wordwrap.h"

#include <algorithm>

#include "documents/cursormoves.h"
#include "documents/docerror.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"

namespace documents {

namespace {

// Counts attempts over all lines reached by the recursion, including those that bring no word, and
// so bounds the work of a delete in a long text.
constexpr int kPullUpsPerKey = 20;

struct WrapState {
  int pullUps = 0;
};
WrapState& wrapState() {
  static WrapState s;
  return s;
}

bool IsFreeOrText(int type) {
  return type == kFreeLine || type == kTextLine;
}

// 1-based access to a line text of 80 characters.
char& At(ShortStr& s, int index) {
  return s[index - 1];
}

int RightMargin() {
  // At least 2 keeps margin - 1 a valid 1-based index; at most kLineWidth keeps the margin inside
  // a padded line.
  return std::clamp<int>(editor().RightMargin, 2, kLineWidth);
}

// The first text character of running text on a line.
int LeftIndex(int line) {
  return LeftMargin(line) + 1;
}

// The index where the trailing word up to the margin starts; the margin
// itself when the text up to the margin holds no blank after the left margin.
int TrailingWordStart(const ShortStr& s, int left, int margin) {
  int start = margin;
  while (start > left && s[start - 2] != ' ') --start;
  // A word that fills the whole text area gives up only its last character; moving it complete
  // would just empty this line and fill the next. With margin 60 and the last blank at 54 the
  // result is 55.
  return start > left ? start : margin;
}

// Moves the text from `from` to margin - 1 one to the right; the character at
// the margin drops out, columns after the margin stay.
void ShiftRightAt(ShortStr& s, int from, int margin) {
  // Runs from right to left so that each character is copied before it is overwritten.
  for (int k = margin; k > from; --k) At(s, k) = At(s, k - 1);
  At(s, from) = ' ';
}

void DrawIfOnScreen(int line) {
  const auto& ed = editor();
  const int row = line - ed.CursorLine + ed.CursorRow;
  if (row >= 1 && row <= ed.ScreenRows) documentView().DrawScreenRow(row, line);
}

void StoreLine(int line, const ShortStr& text) {
  StoreLineText(line, text);
  if (LineTypeOf(line) == kFreeLine && text.find_first_not_of(' ') != ShortStr::npos)
    SetLineType(line, kTextLine);
}

// Lines that a word wraps into must be able to take text; others get a free
// line in front of them.
bool NeedsFreeLineBefore(int line) {
  const int type = LineTypeOf(line);
  // The cursor's own position line may take the text; in front of another position a free line is
  // inserted, so the word does not run into its text.
  if (IsPositionType(type)) return line != editor().CursorLine;
  return !(IsFreeOrText(type) || IsPositionHeadType(type));
}

// Moves `word` to the start of running text of the next line, making room
// there first.
bool MoveWordToNextLine(int line, const ShortStr& word) {
  const int next = line + 1;
  if (next > lineStore().LineCapacity) return false;
  const int left = LeftIndex(next);
  // One round more than the word has letters, which leaves a blank between the word and the text
  // already there: "abc" opens four columns. Each round may push that line's trailing word further
  // down.
  for (size_t k = 0; k <= word.size(); ++k)
    if (!WrapLineInto(next, left - 1)) return false;
  ShortStr text = PadLine(LineText(next));
  for (size_t k = 0; k < word.size() && left + static_cast<int>(k) <= kLineWidth; ++k)
    At(text, left + static_cast<int>(k)) = word[k];
  StoreLine(next, text);
  return true;
}

// A wrap may insert free lines further down; refuse it before anything changes.
bool WrapRoomAvailable(int line) {
  if (CanInsertLines(std::min(line + 1, lineStore().LineCapacity), kWrapInsertReserve)) return true;
  ShowDocError(kErrLineCapacity);
  return false;
}

// Writes words pulled up from the next line behind the text of the line.
void RefillFromNextLine(int line) {
  const int margin = RightMargin();
  const int left = LeftIndex(line);
  while (wrapState().pullUps < kPullUpsPerKey && line < lineStore().LineCapacity) {
    ShortStr text = PadLine(LineText(line));
    int last = margin;
    while (last >= left && (At(text, last) == ' ' || At(text, last) == '-')) --last;
    int at = left;
    // A hyphen directly behind the last letter is overwritten by the pulled-up word, joining a
    // divided word again; otherwise one blank stays between. With margin 60, text ending at 40
    // gives start 42 and room 19; with a hyphen at 41 the start is 41.
    if (last >= left) at = last + 1 <= margin && At(text, last + 1) == '-' ? last + 1 : last + 2;
    const int room = margin - at + 1;
    if (room <= 0) return;
    // Counted before the call, because PullUpNextWord comes back to this function for the line
    // below and must see the used budget.
    ++wrapState().pullUps;
    const ShortStr word = PullUpNextWord(line + 1, room);
    if (word.empty()) return;
    text = PadLine(LineText(line));
    for (size_t k = 0; k < word.size(); ++k) At(text, at + static_cast<int>(k)) = word[k];
    StoreLine(line, text);
  }
}

}  // namespace

void ResetPullUpBudget() {
  wrapState().pullUps = 0;
}

bool WrapLineInto(int line, int column) {
  if (line < 1 || line > lineStore().LineCapacity) return false;
  // After the insertion the same number means the new free line, and the old content has moved
  // down by one.
  if (NeedsFreeLineBefore(line)) {
    if (!InsertLines(line, 1)) {
      ShowDocError(kErrLineCapacity);
      return false;
    }
  }
  const int margin = RightMargin();
  const int left = LeftIndex(line);
  ShortStr text = PadLine(LineText(line));
  if (At(text, margin) != ' ') {
    const int start = TrailingWordStart(text, left, margin);
    const ShortStr word = text.substr(start - 1, margin - start + 1);
    for (int k = start; k <= margin; ++k) At(text, k) = ' ';
    StoreLineText(line, text);
    if (!MoveWordToNextLine(line, word)) return false;
    // Read again after the move, now with a blank at the margin, so the shift below drops no
    // letter.
    text = PadLine(LineText(line));
  }
  const int from = std::max(column + 1, 1);
  if (from < margin) ShiftRightAt(text, from, margin);
  StoreLineText(line, text);
  return true;
}

bool InsertBlankWrapped(int line, int column, bool keepCursor) {
  auto& ed = editor();
  const int type = LineTypeOf(line);
  const bool positionLike = IsPositionType(type) || IsPositionHeadType(type);
  // Lines that take no running text report success, since false is kept for a refused wrap.
  if (!IsFreeOrText(type) && !IsPositionHeadType(type) &&
      !(IsPositionType(type) && !lineStore().ExtendedLayout))
    return true;
  const int margin = RightMargin();
  const int left = LeftIndex(line);
  if (positionLike && (ed.WideText || column + 1 < left || column + 1 > margin)) return true;
  ShortStr text = PadLine(LineText(line));
  const int at = column + 1;
  if (At(text, margin) == ' ') {
    if (at < margin) ShiftRightAt(text, at, margin);
    StoreLineText(line, text);
    DrawIfOnScreen(line);
    return true;
  }
  if (InMaskHead(line)) return true;
  // Has to come before the first store: the steps below cut the word off this line before the next
  // line has taken it.
  if (!WrapRoomAvailable(line)) return false;
  const int start = TrailingWordStart(text, left, margin);
  ShortStr word = text.substr(start - 1, margin - start + 1);
  for (int k = start; k <= margin; ++k) At(text, k) = ' ';
  // The cursor inside the moving word: the typed character goes with it.
  const bool follows = !keepCursor && at >= start;
  // Example with margin 60, word start 55 and cursor column 57: the blank belongs at character 58,
  // so it enters the word at offset 3. On the next line the cursor is placed at the same offset
  // from the left margin, on that blank.
  if (follows) word.insert(word.begin() + (at - start), ' ');
  StoreLineText(line, text);
  if (!MoveWordToNextLine(line, word)) return false;
  if (follows) {
    const int offset = at - start;
    CursorDown(1);
    ed.CursorColumn = LeftIndex(ed.CursorLine) - 1 + offset;
  } else {
    // The cursor stays on this line; cutting the word has freed the margin, so the blank can now
    // be shifted in without loss.
    text = PadLine(LineText(line));
    if (at < margin) ShiftRightAt(text, at, margin);
    StoreLineText(line, text);
  }
  ShowLinesFrom(ed.CursorLine - ed.CursorRow + 1, false);
  return true;
}

bool WrapAtMargin() {
  auto& ed = editor();
  const int line = ed.CursorLine;
  if (line >= lineStore().LineCapacity || InMaskHead(line)) return false;
  const int margin = RightMargin();
  ShortStr text = PadLine(lineStore().CurrentLine);
  int blank = margin;
  while (blank >= 41 && At(text, blank) != ' ') --blank;
  // Only a blank from character 41 on is accepted as a breaking point, so a very long last word is
  // not wrapped.
  if (blank < 41) return false;
  if (!WrapRoomAvailable(line)) return false;
  // substr counts from 0, so this starts one behind the blank: blank 55 and margin 60 give
  // characters 56 to 60.
  const ShortStr rest = text.substr(blank, margin - blank);
  for (int k = blank + 1; k <= margin; ++k) At(text, k) = ' ';
  lineStore().CurrentLine = text;
  WriteLine(line);
  if (!MoveWordToNextLine(line, rest)) return false;
  CursorDown(1);
  const ShortStr next = PadLine(LineText(ed.CursorLine));
  // Looks for the end of the moved word from the first text character; a word on 17 to 21 puts the
  // cursor in column 21, directly behind it.
  int k = ed.WideText ? 10 : 17;
  while (k <= kLineWidth && next[k - 1] != ' ') ++k;
  ed.CursorColumn = k - 1;
  ShowLinesFrom(ed.CursorLine - ed.CursorRow + 1, false);
  return true;
}

void DeleteCharInText() {
  auto& ed = editor();
  auto& store = lineStore();
  const int line = ed.CursorLine;
  const int type = LineTypeOf(line);
  if (ed.WideText && type > kTextLine) return;
  if (store.ExtendedLayout && IsPositionType(type)) return;
  if (line <= 11) return;
  const int margin = RightMargin();
  const int c = ed.CursorColumn;
  // Cursor column c stands for character c + 1, so the last column allowed deletes the character
  // at the margin itself.
  if (c < LeftMargin(line) || c > margin - 1) return;
  ShortStr text = PadLine(store.CurrentLine);
  for (int k = c + 1; k < margin; ++k) At(text, k) = At(text, k + 1);
  At(text, margin) = ' ';
  store.CurrentLine = text;
  if (auto& attached = store.AttachedLineData[line]) {
    ShortStr data = *attached;
    // The attached data holds one byte per character and must shift with the text. It is filled to
    // full width with its last byte first, so the loop can read up to the margin.
    data.resize(kLineWidth, data.empty() ? '\0' : data.back());
    for (int k = c + 1; k < margin; ++k) data[k - 1] = data[k];
    attached = data;
  }
  RedrawCursorRow();
  if (!ed.InsertMode) return;
  // The refill works on the stored line, so the edited one is written first and read back
  // afterwards.
  WriteLine(line);
  RefillFromNextLine(line);
  ReadLine(line);
  RedrawFromCursorRow();
  ReadLine(line);
}

ShortStr PullUpNextWord(int line, int room) {
  if (line < 1 || line > lineStore().LineCapacity) return {};
  if (!IsFreeOrText(LineTypeOf(line))) return {};
  const int margin = RightMargin();
  const int left = LeftIndex(line);
  ShortStr text = PadLine(LineText(line));
  int start = left;
  while (start <= margin && At(text, start) == ' ') ++start;
  // A blank line gives no word and is left as it is, so text below it is not drawn up across the
  // gap.
  if (start > margin) return {};
  int end = start;
  while (end < margin && At(text, end + 1) != ' ') ++end;
  // A word that does not fit stays whole on its line; nothing has been changed up to here.
  if (end - start + 1 > room) return {};
  const ShortStr word = text.substr(start - 1, end - start + 1);
  int restStart = end + 1;
  while (restStart <= margin && At(text, restStart) == ' ') ++restStart;
  ShortStr rest = restStart <= margin ? text.substr(restStart - 1, margin - restStart + 1) : ShortStr();
  for (int k = left; k <= margin; ++k) At(text, k) = ' ';
  for (size_t k = 0; k < rest.size(); ++k) At(text, left + static_cast<int>(k)) = rest[k];
  StoreLineText(line, text);
  // Taking the word has freed space at the end of this line, which is filled from the line below
  // in turn.
  RefillFromNextLine(line);
  return word;
}

}  // namespace documents
