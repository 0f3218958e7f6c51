/*
 * Turns a typed amount or percentage into a surcharge line with its amount, or makes the position
 * at the cursor a percent position. The Insert functions need a free cursor line, work out the
 * amount and end in PlaceSurchargeLine. The Make functions need a position line, code the range
 * and percentage into the record's number and leave the pricing to the recalculation in
 * FinishSurchargePosition. All of them work on the shared line store and the editor's cursor, and
 * they finish their checks before changing the document, so a cancelled dialog leaves it as it
 * was.
 */
#include "costing/surcharges.h"

#include <cmath>
#include <string>

#include "costing/costingservices.h"
#include "costing/documentcosting.h"
#include "costing/materialtable.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/totals.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/shortstr.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

using documents::lineStore;
using foundation::Decimal;

// Both limits are inclusive: 1000 percent is accepted for a line and 999 for a position. A larger
// value counts as 0 rather than being cut to the limit.
constexpr Extended kLineLimit = 1000;
constexpr Extended kPositionLimit = 999;

ShortStr Str(Extended x, int width, int decimals) {
  return documents::FormatFixed(x, width, decimals);
}

// Zero counts as a surcharge. Both words are 9 characters long with their blank, so the text after
// them starts in the same column.
ShortStr Word(Extended x) {
  return x < 0 ? "Abschlag " : "Zuschlag ";
}

// A percentage typed as text; empty: the customer's default discount as a
// discount. Beyond the limit it counts 0.
Extended PercentOfText(const ShortStr& text, Extended limit) {
  // The customer's discount is held as a positive number and negated here: a default of 3 gives
  // -3. It passes the same limit test as typed text.
  Extended p = foundation::TrimBlanks(text).empty() ? -lineStore().header.defaultDiscountPercent.value()
                                                    : NumberOfText(text);
  if (std::fabs(p) > limit) p = 0;
  // The percentage is brought to its stored form once, so the line text and the calculation start
  // from the same value.
  return StoredValue(p).value();
}

// The sign of p carries through, so discounts need no branch: -10 percent of 250.00 gives -25.00.
Decimal PercentOf(const Decimal& sum, Extended p) {
  return foundation::PercentCents(sum, Decimal::OfStored(p));
}

// A line that keeps the amount it was given computes nothing from the lines
// above: beyond its column nothing could tell its value, so it is refused.
bool KeptAmountFits(const Decimal& amount) {
  if (documents::AmountFits(amount)) return true;
  foundation::ShowNotice(documents::kAmountOverflowNotice);
  return false;
}

void PlaceSurchargeLine(const ShortStr& text, const Decimal& amount) {
  PlaceAtCursor(documents::ClosingLineText(text, documents::NationalCurrencyText(), amount),
                documents::kSurchargeLine);
}

// Picks exactly one line per position to count. In the extended layout that is the head line,
// otherwise the position line itself.
bool CountsAsRangePosition(int type) {
  return lineStore().ExtendedLayout ? type == documents::kPositionHead
                                    : documents::IsNormalPositionType(type);
}

// Up from `from`: the lines of the first (the "to") and the n-th (the
// "from") position; from-line 0 when fewer than n were found.
struct RangeFound {
  // toLine can be set while fromLine is still 0, so callers must test fromLine. For n = 1 both
  // name the same line.
  int toLine = 0;
  int fromLine = 0;
};
RangeFound FindLastPositions(int from, int n) {
  RangeFound found;
  int count = 0;
  for (int line = from; line >= 1; --line) {
    if (!CountsAsRangePosition(documents::LineTypeOf(line))) continue;
    if (++count == 1) found.toLine = line;
    if (count == n) {
      found.fromLine = line;
      break;
    }
  }
  return found;
}

ShortStr TrimmedNumber(int line) {
  return foundation::TrimBlanks(documents::GetPositionNumber(line));
}

// A dialog that is not installed counts as cancelled; calling an empty std::function would throw.
bool AskRange(RangeSurchargeParams& params, const std::function<bool(RangeSurchargeParams&)>& dialog) {
  return dialog && dialog(params);
}

// Writes the description of a percent position into its line (the head
// line in the extended layout) and lets the recalculation price it.
void FinishSurchargePosition(int line, const ShortStr& text) {
  int textLine = line;
  if (lineStore().ExtendedLayout) {
    while (textLine > 1 && documents::LineTypeOf(textLine) != documents::kPositionHead) --textLine;
  }
  documents::SetLineText(textLine, text);
  documents::SetLineQuantity(line, 0, 1);
  documents::ReadLine(line);
  const auto& ed = documents::editor();
  documents::documentView().DrawScreenRow(ed.CursorRow, ed.CursorLine);
  // The flag has to be set before the sums are recalculated. The cursor line is read again
  // afterwards, since the recalculation may have changed it.
  lineStore().PositionRecalcFlag = true;
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  documents::ReadLine(ed.CursorLine);
}

// For a percent position the number field holds the coded range and percentage instead of an
// article number. Text beyond 18 characters is cut off.
void SetSurchargeRecord(int k, const ShortStr& number) {
  auto& r = lineStore().positions[k];
  r.kind = documents::kPercentPosition;
  r.number = number.substr(0, 18);
}

std::optional<int> CountOfText(const ShortStr& text) {
  // Written as a negated range so that a value that is not a number is refused too. 2.6 rounds to
  // 3; 0 and 1000 give no count, and the calling command stops.
  const Extended n = NumberOfText(text);
  if (!(n >= 1 && n <= 999)) return std::nullopt;
  return static_cast<int>(std::lround(n));
}

}  // namespace

void InsertAbsoluteSurcharge(const std::optional<ShortStr>& valueText) {
  if (!documents::CursorLineFree()) return;
  TextEntryParams params;
  if (valueText) {
    params.text = *valueText;
  } else {
    const auto& dialog = costingServices().dialogs.absoluteSurcharge;
    if (!dialog || !dialog(params)) return;
  }
  // A passed text is cut to 11 characters, the same length the dialog allows.
  const Extended amount = NumberOfText(params.text.substr(0, 11));
  if (!KeptAmountFits(Decimal::OfStored(amount))) return;
  // 16 blanks, the 9 characters of the word and 34 blanks make 59, the text width
  // InsertRangeSurcharge cuts to.
  PlaceSurchargeLine(ShortStr(16, ' ') + Word(amount) + ShortStr(34, ' '), Decimal::OfStored(amount));
}

void InsertPercentSurcharge(const std::optional<ShortStr>& valueText) {
  if (!documents::CursorLineFree()) return;
  TextEntryParams params;
  if (valueText) {
    params.text = *valueText;
  } else {
    const auto& dialog = costingServices().dialogs.percentSurcharge;
    if (!dialog || !dialog(params)) return;
  }
  const Extended p = PercentOfText(params.text, kLineLimit);
  const Decimal amount = PercentOf(documents::SumAbove(documents::editor().CursorLine, true), p);
  // The percentage stands twice, as a bare number in front of the word and again in the readable
  // text.
  PlaceSurchargeLine(ShortStr(8, ' ') + Str(p, 6, 2) + "  " + Word(p) + Str(p, 6, 2) + "%", amount);
}

void InsertRangeSurcharge() {
  if (!documents::CursorLineFree()) return;
  RangeSurchargeParams params;
  if (!AskRange(params, costingServices().dialogs.rangeSurcharge)) return;
  const Extended p = PercentOfText(params.percent, kLineLimit);
  const auto n = CountOfText(params.count);
  if (!n) return;
  const int cursor = documents::editor().CursorLine;
  const RangeFound found = FindLastPositions(cursor - 1, *n);
  if (found.fromLine == 0) return;
  // The range lines only set the bounds; amounts are added from normal position lines alone. This
  // matters in the extended layout, where fromLine is a head line and the amounts come from lines
  // below it.
  Decimal sum;
  for (int line = found.fromLine; line < cursor; ++line)
    if (documents::IsNormalPositionType(documents::LineTypeOf(line))) sum += documents::LineAmount(line);
  const Decimal amount = PercentOf(sum, p);
  // The word follows the sign of the amount, not of p: -5 percent on a sum of -200.00 gives 10.00
  // and reads "Zuschlag".
  ShortStr text = ShortStr(4, ' ') + Str(*n, 3, 0) + " " + Str(p, 6, 2) + "  " + Word(amount.stored()) +
                  Str(p, 6, 2) + "% auf Pos. ";
  if (!lineStore().ExtendedLayout) {
    text += TrimmedNumber(found.fromLine);
    if (*n > 1) text += "-" + TrimmedNumber(found.toLine);
    text = text.substr(0, 59);
  }
  documents::ReadLine(cursor);
  PlaceSurchargeLine(text, amount);
}

void InsertMaterialSurcharge() {
  if (!documents::CursorLineFree()) return;
  TextEntryParams params;
  const auto& dialog = costingServices().dialogs.percentSurcharge;
  if (!dialog || !dialog(params)) return;
  // Read without PercentOfText, so an empty entry does not bring in the customer's default
  // discount here.
  Extended p = foundation::TextToReal(params.text);
  if (std::fabs(p) > kLineLimit) p = 0;
  const int cursor = documents::editor().CursorLine;
  Decimal sum;
  bool vatAbove = false;
  int k = 0;
  for (int line = 1; line < cursor; ++line) {
    const int type = documents::LineTypeOf(line);
    // k must stay in step with the position records, which start at 1. Alternative positions use
    // up a record as well, so they advance k although their amounts are not added.
    if (documents::IsAlternativePositionType(type)) ++k;
    if (type == documents::kVatLine) vatAbove = true;
    if (!documents::IsNormalPositionType(type)) continue;
    const auto& r = lineStore().positions[++k];
    const ShortStr number = r.number.str();
    if (r.kind == documents::kArticlePosition && !IsLabourNumber(number) && !IsEquipmentNumber(number) &&
        !IsSubcontractNumber(number))
      sum += documents::LineAmount(line);
  }
  Decimal amount = PercentOf(sum, p);
  // Below a VAT line the amount is raised by the tax: at a rate of 16, 100.00 becomes 100.00 * 116
  // / 100 = 116.00.
  if (vatAbove)
    amount =
        foundation::RoundedCents({amount, Decimal(100) + Decimal::Of(foundation::config().vatRate)}, {100});
  documents::ReadLine(cursor);
  if (!KeptAmountFits(amount)) return;
  PlaceSurchargeLine(ShortStr(16, ' ') + Word(amount.stored()) + Str(p, 6, 2) + "% auf geliefertes Material",
                     amount);
}

void MakeRangeSurchargePosition() {
  const int cursor = documents::editor().CursorLine;
  if (!documents::IsPositionLine(cursor)) return;
  RangeSurchargeParams params;
  if (!AskRange(params, costingServices().dialogs.rangeSurcharge)) return;
  const Extended p = PercentOfText(params.percent, kPositionLimit);
  const auto n = CountOfText(params.count);
  if (!n) return;
  int start = cursor - 1;
  if (lineStore().ExtendedLayout) {
    int head = cursor;
    while (head > 1 && documents::LineTypeOf(head) != documents::kPositionHead) --head;
    start = head - 1;
  }
  // Counted before anything changes: with too few positions the position
  // keeps its own number and kind.
  const RangeFound found = FindLastPositions(start, *n);
  if (found.fromLine == 0) return;
  // Same layout as in MakeNumberedSurchargePosition, with a blank where the letter for the cost
  // kind would stand.
  SetSurchargeRecord(documents::PositionIndexOfLine(cursor), "Z " + Str(*n, 3, 0) + " " + Str(p, 6, 2));
  ShortStr text = Word(p) + Str(p, 6, 2) + "% auf Pos. " + TrimmedNumber(found.fromLine);
  if (*n > 1) text += "-" + TrimmedNumber(found.toLine);
  FinishSurchargePosition(cursor, text);
}

void MakeNumberedSurchargePosition() {
  const int cursor = documents::editor().CursorLine;
  if (!documents::IsPositionLine(cursor)) return;
  RangeSurchargeParams params;
  if (!AskRange(params, costingServices().dialogs.rangePosition)) return;
  const Extended p = PercentOfText(params.percent, kPositionLimit);
  const auto from = documents::FindPositionByNumber(params.fromPosition);
  const auto to = documents::FindPositionByNumber(params.toPosition);
  if (from.positionIndex == 0 || to.positionIndex == 0 || from.positionIndex > to.positionIndex) {
    foundation::ShowNotice("Position nicht vorhanden oder von/bis falsch");
    return;
  }
  const bool extended = lineStore().ExtendedLayout;
  // A lookup returns two lines; the extended layout needs positionLine and the plain one line,
  // both here and for fromLine below.
  auto alternative = [&](const documents::PositionLookup& at) {
    return documents::IsAlternativePositionLine(extended ? at.positionLine : at.line);
  };
  if (alternative(from) || alternative(to)) {
    // These notices are in code page 437, where \x84 is the a-umlaut, unlike the dialog captions
    // and texts with their Latin-1 escapes.
    foundation::ShowNotice("Alternative Position gew\x84hlt");
    return;
  }
  // A percent position refers back to positions above it, so its own index must be greater than
  // both ends of the range.
  const int own = documents::PositionIndexOfLine(cursor);
  if (own <= from.positionIndex || own <= to.positionIndex) {
    foundation::ShowNotice("Zuschlag nur NACH Positonen m\x94glich!");
    return;
  }
  const int fromLine = extended ? from.positionLine : from.line;
  int index = own;
  int inside = 0;
  int between = 0;
  // Walks up and counts what lies in the range and what lies between it and this position. With
  // own = 6, from = 2 and to = 4, index 5 adds to between and 4, 3 and 2 to inside. The index
  // drops before alternative positions are skipped, since they have indexes too; were 3 an
  // alternative, inside would be 2.
  for (int line = cursor - 1; line >= fromLine && line >= 1; --line) {
    if (!documents::IsPositionLine(line)) continue;
    --index;
    if (documents::IsAlternativePositionLine(line)) continue;
    if (index <= to.positionIndex) {
      ++inside;
    } else {
      ++between;
    }
  }
  static const char kKindLetters[] = {' ', 'L', 'M'};
  // A cost kind outside 0 to 2 falls back to the blank, the letter for "Alle".
  const char letter = kKindLetters[params.costKind >= 0 && params.costKind <= 2 ? params.costKind : 0];
  ShortStr number = ShortStr("Z") + letter + Str(inside, 3, 0) + " " + Str(p, 6, 2);
  // The distance is added only when positions lie between; without it the range ends directly
  // above this position.
  if (between > 0) number += " " + std::to_string(between);
  SetSurchargeRecord(own, number);
  ShortStr text = Word(p) + Str(p, 6, 2) + "% auf Pos. " + foundation::TrimBlanks(params.fromPosition);
  if (inside > 1) text += "-" + foundation::TrimBlanks(params.toPosition);
  FinishSurchargePosition(cursor, text);
}

}  // namespace costing
