/*
 * Writes title and Los heads, sums and brackets into the document as typed lines, and later
 * derives the structure from those line types alone. Head numbers come from counting heads
 * upwards, group sums from adding amounts back to the nearest head, and the outline from pairing
 * opening with closing lines. Inserted lines go through one helper that stores and draws them,
 * after the checks for room have passed. Renumbering rewrites numbers in place, and a group chosen
 * in the outline passes its position and line range to the costing overview.
 */
#include "documents/titles.h"

#include <algorithm>

#include "documents/cursormoves.h"
#include "documents/doccmdservices.h"
#include "documents/docerror.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/rulelines.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

constexpr int kGroupLines = 3;
constexpr int kHeadCursorColumn = 25;
// CursorColumn counts from 0, so 16 is column 17, where the label of a sum line begins.
constexpr int kTextColumn = 16;
// These columns follow from the text InsertHead builds: 15 blanks and the 7 characters of " Titel
// " put the number in column 23, and the 5 of " LOS " put it in column 21. Changing those words
// means changing these too.
constexpr int kTitleNumberColumn = 23;
constexpr int kLosNumberColumn = 21;
constexpr int kSumTextWidth = 59;

ShortStr Blanks(int n) {
  return ShortStr(n, ' ');
}

// The first line of the screen.
int TopLine() {
  const auto& ed = editor();
  return std::max(1, ed.CursorLine - ed.CursorRow + 1);
}

// Stores a line with its type and draws it when it is on the screen.
void PutGroupLine(int line, int type, const ShortStr& text) {
  // Drawing reads another line, so callers finish by reading the cursor's line again.
  const auto& ed = editor();
  StoreLineText(line, PadLine(text));
  SetLineType(line, type);
  const int row = ed.CursorRow + line - ed.CursorLine;
  if (row >= 1 && row <= ed.ScreenRows) {
    ReadLine(line);
    documentView().DrawScreenRow(row, line);
  }
}

// Redraws the screen from `top`, lowered so that the cursor line is shown.
void ShowWithCursor(int top) {
  const auto& ed = editor();
  if (ed.CursorLine >= top + ed.ScreenRows) top = ed.CursorLine - ed.ScreenRows + 1;
  ShowLinesFrom(top, false);
  ReadLine(ed.CursorLine);
}

bool NearTheEnd() {
  return editor().CursorLine > lineStore().LineCapacity - kGroupLines;
}

// A sum line: the label from column 17, the currency text in columns 60-62
// and the amount in columns 68-77 (asterisks and the overflow notice when it
// does not fit).
ShortStr SumLineText(const ShortStr& label, Extended amount) {
  ShortStr text = PadLine(foundation::PadRightBlanks(Blanks(16) + label, kSumTextWidth) +
                          foundation::config().currency.current3);
  WriteAmount(text, amount);
  // The notice does not stop the insert; the sum line is stored all the same.
  if (!AmountFits(amount)) foundation::ShowNotice("Achtung: Ueberlauf - zu grosse EP/GP-Werte!");
  return text;
}

// Title heads above the cursor, counted back to the last Los head.
int TitleHeadsAbove(int line) {
  int count = 0;
  for (int j = line - 1; j >= 1; --j) {
    const int type = LineTypeOf(j);
    if (type == kLosHead) break;
    if (type == kTitleHead) ++count;
  }
  return count;
}

int LotHeadsAbove(int line) {
  int count = 0;
  for (int j = line - 1; j >= 1; --j)
    if (LineTypeOf(j) == kLosHead) ++count;
  return count;
}

// A head takes the cursor line and the one below for its rule, and inserts no lines. Both must be
// free, and both are checked before the first write, so a refusal changes nothing. In automatic
// mode the given text replaces the word and number.
void InsertHead(int type, const ShortStr& word, int number, const ShortStr& automaticText) {
  auto& ed = editor();
  if (NearTheEnd()) return;
  const int line = ed.CursorLine;
  if (LineTypeOf(line) != kFreeLine) {
    ShowDocError(kErrLineOccupied);
    return;
  }
  if (LineTypeOf(line + 1) != kFreeLine) {
    ShowDocError(kErrNextLineOccupied);
    return;
  }
  const ShortStr text = settings().AutomaticMode ? Blanks(16) + automaticText
                                                 : Blanks(15) + word + foundation::IntToShortStr(number);
  PutGroupLine(line + 1, kRuleLine, GroupRuleLine());
  PutGroupLine(line, type, text);
  ed.CursorColumn = kHeadCursorColumn;
  ReadLine(line);
}

// The amounts of the lines above `line` back to the nearest head of `headType`.
// Summed as the decimals the lines show, so that no binary error piles up.
Extended GroupSum(int line, int headType, bool alternatives) {
  foundation::Decimal sum = 0;
  for (int j = line - 1; j >= 1; --j) {
    const int type = LineTypeOf(j);
    if (type == headType) break;
    if (alternatives ? IsAlternativePositionType(type) : CountsInRunningTotal(type))
      sum += foundation::Decimal::OfStored(GetLineTotal(j));
  }
  return sum.stored();
}

void InsertGroupSum(int sumType, const ShortStr& label, int headType, bool alternatives) {
  auto& ed = editor();
  if (NearTheEnd()) return;
  // Three free lines must fit before anything is written: a refused insert
  // would otherwise let the sum overwrite the lines below the cursor.
  if (!CanInsertLines(ed.CursorLine, kGroupLines)) {
    ShowDocError(kErrLineCapacity);
    return;
  }
  int top = TopLine();
  // PutGroupLine needs rows that lie on the screen. With 20 rows and the cursor in row 19, top and
  // cursor row shift by 19 + 2 - 20 = 1, which puts the group in rows 18 to 20.
  if (ed.CursorRow + kGroupLines - 1 > ed.ScreenRows) {
    const int shift = ed.CursorRow + kGroupLines - 1 - ed.ScreenRows;
    top += shift;
    ed.CursorRow -= shift;
  }
  const int line = ed.CursorLine;
  (void)InsertLines(line, kGroupLines);
  const Extended sum = GroupSum(line, headType, alternatives);
  PutGroupLine(line, kRuleLine, GroupRuleLine());
  PutGroupLine(line + 1, sumType, SumLineText(label, sum));
  PutGroupLine(line + 2, kRuleLine, GroupRuleLine());
  // The cursor moves only after the three lines are drawn, because PutGroupLine works out their
  // rows from it.
  ed.CursorLine = line + kGroupLines;
  ed.CursorColumn = kTextColumn;
  ShowWithCursor(top);
}

// The number text of a renumbered head: followed by a blank when it has one digit.
ShortStr HeadNumber(int number) {
  ShortStr text = foundation::IntToShortStr(number);
  // The blank wipes the second digit of an older number when, say, 10 becomes 9.
  if (text.size() == 1) text += ' ';
  return text;
}

void WriteHeadNumber(int line, int column, int number) {
  ShortStr text = LineText(line);
  PutColumns(text, column, HeadNumber(number));
  StoreLineText(line, text);
}

}  // namespace

NumberingSettings& numberingSettings() {
  static NumberingSettings s;
  return s;
}

void ResetNumberingSettings() {
  numberingSettings() = NumberingSettings{};
}

// Counts just the heads above the cursor; those below keep their numbers until RenumberDocument
// runs.
void InsertTitleHead(const ShortStr& automaticText) {
  InsertHead(kTitleHead, " Titel ", TitleHeadsAbove(editor().CursorLine) + 1, automaticText);
}

void InsertLotHead(const ShortStr& automaticText) {
  InsertHead(kLosHead, " LOS ", LotHeadsAbove(editor().CursorLine) + 1, automaticText);
}

void InsertTitleSum() {
  InsertGroupSum(kTitleSum, "Titelsumme", kTitleHead, false);
}

void InsertLotSum() {
  InsertGroupSum(kLosSum, "LOS-Summe ", kLosHead, false);
}

void InsertAlternativeTitleSum() {
  InsertGroupSum(kAltTitleSum, "Alternativsumme", kTitleHead, true);
}

void InsertOpeningBracket() {
  const auto& ed = editor();
  if (LineTypeOf(ed.CursorLine) != kFreeLine) {
    ShowDocError(kErrLineOccupied);
    return;
  }
  PutGroupLine(ed.CursorLine, kOpenBracketLine, Blanks(16) + "( ");
  ReadLine(ed.CursorLine);
}

void InsertClosingBracket() {
  auto& ed = editor();
  if (NearTheEnd()) return;
  const int line = ed.CursorLine;
  // Unlike the opening bracket, this one makes its own room: an occupied line moves down by one.
  if (LineTypeOf(line) != kFreeLine) {
    if (!CanInsertLines(line, 1)) {
      ShowDocError(kErrLineCapacity);
      return;
    }
    (void)InsertLines(line, 1);
  }
  const int top = TopLine();
  PutGroupLine(line, kCloseBracketLine, SumLineText(")         ", BracketSum(line)));
  ed.CursorLine = line + 1;
  ed.CursorColumn = kTextColumn;
  ShowWithCursor(top);
}

// Lists the heads and title sums above the cursor as text lines, filling free lines from the
// cursor on. It ends at the first occupied line or at the capacity, so existing text is not
// overwritten.
void InsertTitleComposition() {
  auto& ed = editor();
  const int capacity = lineStore().LineCapacity;
  const int start = ed.CursorLine;
  if (LineTypeOf(start) != kFreeLine || start >= capacity) return;
  const int top = TopLine();
  for (int j = 1; j < start; ++j) {
    const int type = LineTypeOf(j);
    if (type == kTitleHead || type == kLosHead) {
      StoreLineText(ed.CursorLine, Blanks(16) + ColumnText(LineText(j), 17, 59) + Blanks(21));
      SetLineType(ed.CursorLine, kTextLine);
    } else if (type == kTitleSum) {
      // 1 + 66 characters come before the amount, which keeps it in columns 68 to 77.
      StoreLineText(ed.CursorLine, "t" + Blanks(66) + ColumnText(LineText(j), 68, 77));
      SetLineType(ed.CursorLine, kTextLine);
    } else if (type != kLosSum) {
      continue;
    }
    // A Los sum writes nothing but still gets here, which leaves a blank line after its group.
    ++ed.CursorLine;
    if (LineTypeOf(ed.CursorLine) != kFreeLine || ed.CursorLine >= capacity) break;
  }
  ShowWithCursor(top);
}

// Counters are advanced before they are written: startTitle 4 makes the first title 5, and
// startPosition 10 with a step of 5 makes the first position 15. Later Los heads restart titles
// and positions from 0, and later title heads restart positions.
void RenumberDocument() {
  auto& store = lineStore();
  const auto& n = numberingSettings();
  const bool extended = store.ExtendedLayout;
  const bool anyStart = n.startLos != 0 || n.startTitle != 0 || n.startPosition != 0;
  int title = n.startTitle, los = n.startLos, position = n.startPosition;
  bool firstLos = true, firstTitle = true;
  ShortStr losPrefix, titlePrefix;
  for (int line = 1; line <= store.LineCapacity; ++line) {
    const int type = store.LineType[line];
    // Relies on the numeric order of the type codes: a numbered type above kPositionHead would be
    // skipped here.
    if (type > kPositionHead) continue;
    // In the extended layout the number belongs to the position's head, otherwise to the position
    // line itself.
    const bool normal = extended ? type == kPositionHead : IsNormalPositionType(type);
    const bool alternative = extended ? type == kAltPositionHead : IsAlternativePositionType(type);
    if (type == kLosHead) {
      if (firstLos && anyStart) {
        title = n.startTitle;
        position = n.startPosition;
      } else {
        title = position = 0;
      }
      firstLos = false;
      ++los;
      if (extended) losPrefix = foundation::IntToShortStr(los) + ".";
      WriteHeadNumber(line, kLosNumberColumn, los);
    } else if (type == kTitleHead) {
      position = firstTitle && (n.startTitle != 0 || n.startPosition != 0) ? n.startPosition : 0;
      firstTitle = false;
      ++title;
      titlePrefix = foundation::IntToShortStr(title) + ".";
      WriteHeadNumber(line, kTitleNumberColumn, title);
    } else if (normal || (alternative && n.numberAlternatives)) {
      position += n.positionStep;
      ShortStr number = foundation::IntToShortStr(position);
      if (position < 10) number = "0" + number;
      // Position 5 under title 2 becomes "2.05", or "A2.05" as an alternative; in the extended
      // layout Los 1 makes it "1.2.05". Alternatives share the counter with normal positions.
      SetPositionNumber(line, (alternative ? "A" : "") + losPrefix + titlePrefix + number);
    }
  }
  RedrawDocumentScreen();
}

std::vector<OutlineGroup> CollectOutline() {
  const auto& store = lineStore();
  std::vector<OutlineGroup> groups;
  // Indices stay valid when groups grows and moves its elements; pointers would not.
  std::vector<int> open;  // indices into groups of the open groups, innermost last
  int positions = 0;
  for (int line = 1; line <= store.LineCapacity; ++line) {
    const int type = store.LineType[line];
    if (IsPositionType(type)) ++positions;
    if (type == kTitleHead || type == kLosHead || type == kOpenBracketLine) {
      OutlineGroup group;
      group.sequence = static_cast<int>(groups.size()) + 1;
      group.text = ColumnText(LineText(line), 17, 59);
      group.headLine = line;
      // With 4 positions above the head and 3 inside, the range is 5 to 7. A group without
      // positions ends one below its first.
      group.firstPosition = positions + 1;
      open.push_back(static_cast<int>(groups.size()));
      groups.push_back(group);
    } else if (type == kTitleSum || type == kLosSum || type == kCloseBracketLine) {
      // A closing line without an open group closes nothing.
      if (open.empty()) continue;
      OutlineGroup& group = groups[open.back()];
      open.pop_back();
      group.closingLine = line;
      group.lastPosition = positions;
      group.sum = GetLineTotal(line);
      group.closed = true;
    }
  }
  ReadLine(editor().CursorLine);
  return groups;
}

ShortStr OutlineListLine(const OutlineGroup& group) {
  return group.text + FormatFixed(group.sum, 10, 2);
}

void ShowOutline() {
  auto& services = commandServices();
  if (!services.showBrowserList) {
    ShowNotBuiltNotice();
    return;
  }
  const std::vector<OutlineGroup> groups = CollectOutline();
  if (groups.empty()) {
    foundation::ShowNotice("Das Dokument hat keine Titel, LOS oder Klammern.");
    return;
  }
  std::vector<ShortStr> lines;
  lines.reserve(groups.size());
  for (const auto& group : groups) lines.push_back(OutlineListLine(group));
  const int chosen = services.showBrowserList("Gliederung", lines);
  // The list has the order of groups, so the choice is an index into it. A group that was not
  // closed has no end to hand on.
  if (chosen < 0 || chosen >= static_cast<int>(groups.size()) || !groups[chosen].closed) return;
  const OutlineGroup& group = groups[chosen];
  CallService(services.costingOverviewForRange,
              OverviewRange{group.firstPosition, group.lastPosition, group.headLine, group.closingLine});
}

}  // namespace documents
