/*
 * Changes positions that are already written: deletes them, switches them between normal and
 * alternative, and numbers them. The commands start from the cursor line, alter lines and line
 * types first, and then refresh sums and screen from the result. In the extended layout a position
 * is a block whose head carries the number and whose last line is the position line, so the
 * commands go through PositionHeadOf to keep both ends in step.
 */
#include "documents/positionedit.h"

#include <algorithm>
#include <string>

#include "documents/docdialogs.h"
#include "documents/docsettings.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/positionslots.h"
#include "documents/positionwriter.h"
#include "documents/presetforms.h"
#include "documents/titles.h"
#include "forms/entryform.h"
#include "foundation/helpers.h"
#include "foundation/shortstr.h"

namespace documents {

namespace {

bool ExtendedLayout() {
  return lineStore().ExtendedLayout;
}

bool IsNumberingAutomatic() {
  return NumberingMode() == 0;
}

ShortStr TwoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// The count of positions a surcharge line covers (its columns 5-7), 0 when
// it is no range surcharge.
int RangeOfSurchargeLine(int line) {
  // Anything in columns 1 to 4 rules out a range. The digit test keeps std::stoi from throwing on
  // a blank or mixed count.
  const ShortStr text = LineText(line);
  if (!foundation::TrimBlanks(ColumnText(text, 1, 4)).empty()) return 0;
  const ShortStr count = foundation::TrimBlanks(ColumnText(text, 5, 7));
  if (count.empty() ||
      !std::all_of(count.begin(), count.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return 0;
  return std::stoi(count);
}

// The count of positions a range surcharge position covers ("Z nnn ...").
int RangeOfSurchargeRecord(const PositionRecord& r) {
  // The prefix test ensures at least two characters, so the substr at 2 cannot start beyond the
  // end. "Z 012" gives 12.
  const ShortStr number = r.number.str();
  if (r.kind != kPercentPosition || number.compare(0, 2, "Z ") != 0) return 0;
  const ShortStr count = foundation::TrimBlanks(number.substr(2, 3));
  if (count.empty() ||
      !std::all_of(count.begin(), count.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
    return 0;
  return std::stoi(count);
}

// Whether the field shows the number right-aligned (the line may be short).
bool NumberFieldHolds(std::string_view line, ColumnRange field, const ShortStr& number) {
  // Cells beyond the end of the line count as blanks. The number must not be wider than the field,
  // or pad would wrap around; RenumberPositions cuts it first. In a field of six, "1.02" is
  // expected behind two blanks.
  const std::size_t width = field.width();
  const std::size_t first = field.first - 1;
  for (std::size_t c = 0; c < width; ++c) {
    const std::size_t at = first + c;
    const char shown = at < line.size() ? line[at] : ' ';
    const std::size_t pad = width - number.size();
    const char wanted = c < pad ? ' ' : number[c - pad];
    if (shown != wanted) return false;
  }
  return true;
}

void RedrawScreen() {
  auto& ed = editor();
  documentView().ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), false);
  ReadLine(ed.CursorLine);
}

// The number line's new type when a position becomes an alternative (or back).
void SwapTypes(int line, bool toAlternative) {
  const int type = LineTypeOf(line);
  static constexpr std::pair<int, int> kPairs[] = {{kLongPosition, kAltLongPosition},
                                                   {kShortPosition, kAltShortPosition},
                                                   {kPositionHead, kAltPositionHead}};
  for (const auto& [normal, alternative] : kPairs) {
    if (toAlternative && type == normal) SetLineType(line, alternative);
    if (!toAlternative && type == alternative) SetLineType(line, normal);
  }
}

void SwapPositionTypes(int line, bool toAlternative) {
  SwapTypes(line, toAlternative);
  // The head has a type of its own. Both must change together, because renumbering in the extended
  // layout reads the heads while other checks read the position line.
  if (ExtendedLayout()) {
    if (const int head = PositionHeadOf(line)) SwapTypes(head, toAlternative);
  }
}

void FinishToggle(int line) {
  RecalcPositionTotal(line);
  if (IsNumberingAutomatic()) RenumberPositions();
  (void)RecalculateAllSums();  // an overflow is told by its notice
  RedrawScreen();
}

}  // namespace

int PositionHeadOf(int line) {
  // The search starts above `line`. A position line met before a head belongs to an earlier
  // position, so the search ends there with 0.
  for (int j = line - 1; j >= 1; --j) {
    const int type = LineTypeOf(j);
    if (IsPositionHeadType(type)) return j;
    if (IsPositionType(type)) return 0;
  }
  return 0;
}

int NumberLineOf(int line) {
  if (!ExtendedLayout()) return line;
  const int head = PositionHeadOf(line);
  return head != 0 ? head : line;
}

ShortStr AskManualPositionNumber() {
  std::string text;
  if (!forms::InputStringDialogMain<TPNUMMER>(text, 12)) text.clear();
  return foundation::TrimBlanks(foundation::CommaToDot(text));
}

void RenumberPositions() {
  const bool extended = ExtendedLayout();
  const bool alternatives = numberingSettings().numberAlternatives;
  const int capacity = lineStore().LineCapacity;
  auto& ed = editor();
  const int cursor = ed.CursorLine;
  const int top = ed.CursorLine - ed.CursorRow + 1;
  const ColumnRange field = ColumnsFor(extended).positionNumber;
  int los = 0, title = 0, position = 0;
  ShortStr losPrefix, titlePrefix;
  for (int j = 1; j <= capacity; ++j) {
    const int type = LineTypeOf(j);
    if (j > cursor && (type == kTitleHead || type == kTitleSum)) break;
    if (type > kPositionHead || type == kFreeLine) continue;
    if (type == kTitleHead) {
      ++title;
      position = 0;
      titlePrefix = std::to_string(title) + ".";
      continue;
    }
    if (type == kLosHead && extended) {
      ++los;
      title = position = 0;
      losPrefix = std::to_string(los) + ".";
      continue;
    }
    const bool alternative = extended ? type == kAltPositionHead : IsAlternativePositionType(type);
    const bool normal = extended ? type == kPositionHead : IsNormalPositionType(type);
    ShortStr number;
    if (alternative && alternatives) {
      // In the extended layout the fifth position of title 3 in the second los becomes "2.3.05",
      // or "A2.3.05" as a numbered alternative. Both kinds draw on one counter, so a numbered
      // alternative uses up a number.
      number = "A" + losPrefix + titlePrefix + TwoDigits(++position);
    } else if (normal) {
      number = losPrefix + titlePrefix + TwoDigits(++position);
    } else {
      continue;
    }
    number = number.substr(0, field.width());
    // A number that already stands in its field is neither written nor drawn again.
    if (NumberFieldHolds(LineTextView(j), field, number)) continue;
    SetPositionNumber(j, number);
    // Only lines on the screen are drawn. ReadLine changes the current line on the way, which is
    // why the cursor line is read again at the end.
    if (j >= top && j < top + ed.ScreenRows) {
      ReadLine(j);
      documentView().DrawScreenRow(j - top + 1, j);
    }
  }
  ReadLine(cursor);
}

void CheckSurchargeRange(int line) {
  if (!IsNormalPositionType(LineTypeOf(line))) return;
  const auto& s = lineStore();
  const bool records = s.PositionRecalcFlag;
  // k moves down with the position lines so that it stays the record slot of the position line at
  // j.
  int k = PositionIndexOfLine(line);
  int walked = 0;  // normal positions from `line` down to the line looked at
  bool inside = false;
  for (int j = line; j <= s.LineCapacity && !inside; ++j) {
    const int type = LineTypeOf(j);
    if (IsPositionType(type) && j > line) ++k;
    if (type == kSurchargeLine) {
      const int n = RangeOfSurchargeLine(j);
      // `walked` includes the starting position. A surcharge over 2 positions still covers the
      // start when one more normal position lies between them (walked = 2), but not when two do
      // (walked = 3).
      inside = n > 0 && walked <= n;
    } else if (records && IsPositionType(type) && j > line && k < static_cast<int>(s.positions.size())) {
      const int n = RangeOfSurchargeRecord(s.positions[k]);
      inside = n > 0 && walked <= n;
    }
    if (IsNormalPositionType(type)) ++walked;
  }
  if (inside) foundation::ShowNotice("Funktion im Bereich eines Ab-/Zuschlags - bitte pruefen!");
  ReadLine(editor().CursorLine);
}

void DeletePosition(bool alternative) {
  auto& ed = editor();
  const int line = ed.CursorLine;
  const int type = LineTypeOf(line);
  const bool normal = IsNormalPositionType(type);
  const bool ok = (normal && !alternative) || (IsAlternativePositionType(type) && alternative) ||
                  (IsPositionType(type) && settings().UsePositionDialog);
  if (!ok) return;
  if (normal) CheckSurchargeRange(line);
  // The slot has to be found while the line still exists; after DeleteLines the same line number
  // belongs to other content.
  const int k = PositionIndexOfLine(line);
  int first = line;
  int last = line;
  if (ExtendedLayout()) {
    if (const int head = PositionHeadOf(line)) first = head;
  } else {
    while (last < lineStore().LineCapacity && LineTypeOf(last + 1) == kTextLine) ++last;
  }
  DeleteLines(first, last - first + 1);
  ClosePositionSlot(k);
  if (first < line) {
    // The cursor moves up with the block's start: a head three lines above a cursor in row 10
    // leaves it in row 7.
    ed.CursorRow = std::max(1, ed.CursorRow - (line - first));
    ed.CursorLine = first;
  }
  if (normal && IsNumberingAutomatic()) RenumberPositions();
  (void)RecalculateAllSums();  // an overflow is told by its notice
  RedrawScreen();
}

void AlternativeToPosition() {
  const int line = editor().CursorLine;
  if (!IsAlternativePositionType(LineTypeOf(line))) return;
  SwapPositionTypes(line, false);
  if (!IsNumberingAutomatic()) SetPositionNumber(NumberLineOf(line), AskManualPositionNumber());
  // The check ignores lines that are not normal positions, so it runs after the change of type
  // here and before it in TogglePositionAlternative.
  CheckSurchargeRange(line);
  FinishToggle(line);
}

void TogglePositionAlternative() {
  const int line = editor().CursorLine;
  const int type = LineTypeOf(line);
  if (IsAlternativePositionType(type)) {
    // On an alternative the command works as a way back only when the position dialog is in use;
    // otherwise nothing happens.
    if (settings().UsePositionDialog) AlternativeToPosition();
    return;
  }
  if (!IsNormalPositionType(type)) return;
  CheckSurchargeRange(line);
  SwapPositionTypes(line, true);
  ShortStr number = ExtendedLayout() ? "Alternativ" : "ALTER.";
  if (!IsNumberingAutomatic() && numberingSettings().numberAlternatives)
    number = "A" + AskManualPositionNumber();
  SetPositionNumber(NumberLineOf(line), number.substr(0, PositionNumberWidth()));
  FinishToggle(line);
}

}  // namespace documents
