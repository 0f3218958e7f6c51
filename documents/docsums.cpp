#include "documents/docsums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "documents/docerror.h"
#include "documents/docservices.h"
#include "documents/documentview.h"
#include "documents/linecolumns.h"
#include "documents/linestore.h"
#include "documents/totals.h"
#include "foundation/helpers.h"
#include "foundation/startconfig.h"

namespace documents {

namespace {

using foundation::Decimal;

int32_t sumLineNumber = 0;
uint64_t recalculations = 0;

int RoundToInt(Extended x) {
  return static_cast<int>(std::lround(static_cast<double>(x)));
}

// A line's total at its value, as GetLineTotal reads it: asterisks also
// raise the overflow notice of the recomputation.
Decimal LineTotal(int line) {
  return Decimal::OfStored(GetLineTotal(line));
}

Decimal TextDecimal(const ShortStr& text) {
  return Decimal::OfStored(foundation::TextToReal(text));
}

// The sum of the totals of the nearest n normal positions above `line`;
// the current line and the overflow flag stay as they are.
Decimal LastPositionsTotal(int line, int n) {
  Decimal sum = 0;
  for (int j = line - 1; j >= 1 && n > 0; --j) {
    if (!IsNormalPositionType(LineTypeOf(j))) continue;
    sum += LineAmount(j);
    --n;
  }
  return sum;
}

// Whether a surcharge line holds a percentage in columns 9-14.
bool HasPercent(int line) {
  return ColumnText(LineText(line), 9, 14) != "      ";
}

// A discount or surcharge line with a percentage in columns 9-14 takes it of
// the running total, or of the last n positions when columns 5-7 give n;
// nothing for one without a percentage (an amount typed in).
std::optional<Decimal> PercentLineAmount(int line, const Decimal& runningTotal) {
  if (!HasPercent(line)) return std::nullopt;
  const ShortStr text = LineText(line);
  const Decimal percent = TextDecimal(ColumnText(text, 9, 14));
  const ShortStr countField = ColumnText(text, 5, 7);
  Decimal base = runningTotal;
  if (countField != "   ") base = LastPositionsTotal(line, RoundToInt(foundation::TextToReal(countField)));
  return foundation::PercentCents(base, percent);
}

bool ShowsAsterisks(int line) {
  bool overflow = false;
  ReadTotal(LineText(line), overflow);
  return overflow;
}

// Whether a line is a title composition line, which shows a title's sum.
bool IsCompositionLine(int line) {
  return LineTypeOf(line) == kTextLine && LineTextView(line).starts_with('t');
}

// Whether a line's amount adds to a sum that lines below it show: the
// running total, the bracket sums or the alternative positions' sum.
bool AddsToASum(int type) {
  return type == kVatLine || CountsInRunningTotal(type) || IsAlternativePositionType(type);
}

// The figures of a percent position's number: "Z", the cost-kind letter,
// the count of positions in characters 3-5, the percentage from character 6
// and the optional count of positions to leave out after it. The count may
// touch the percentage ("ZL  4-16.98   2"); numbers written with other
// spacing are read word by word. False when they are not all numbers.
struct PercentPositionFigures {
  int count = 0;
  Decimal percent;
  int skip = 0;
};

std::vector<ShortStr> BlankSeparatedWords(const ShortStr& text) {
  std::vector<ShortStr> words;
  ShortStr word;
  for (char c : text + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

bool ReadPercentFigures(const std::vector<ShortStr>& words, PercentPositionFigures& figures) {
  if (words.size() < 2 || words.size() > 3) return false;
  std::array<Extended, 3> values{};
  for (size_t i = 0; i < words.size(); ++i)
    if (!foundation::StrToReal(words[i], values[i]) || !std::isfinite(values[i]) ||
        std::fabs(values[i]) > 1e6L)
      return false;
  figures.count = RoundToInt(values[0]);
  figures.percent = Decimal::OfStored(values[1]);
  figures.skip = RoundToInt(values[2]);
  return !figures.percent.overflow();
}

bool ParsePercentPositionNumber(const ShortStr& number, PercentPositionFigures& figures) {
  const ShortStr countField = foundation::TrimBlanks(ColumnText(number, 3, 5));
  const bool countByColumn = !countField.empty() && std::all_of(countField.begin(), countField.end(),
                                                                [](char c) { return c >= '0' && c <= '9'; });
  if (countByColumn) {
    std::vector<ShortStr> words{countField};
    for (const ShortStr& word : BlankSeparatedWords(number.size() > 5 ? number.substr(5) : ShortStr()))
      words.push_back(word);
    if (ReadPercentFigures(words, figures)) return true;
  }
  return ReadPercentFigures(BlankSeparatedWords(number.substr(std::min<size_t>(2, number.size()))), figures);
}

// RecalcPercentPosition for position line `line` whose record is k0.
void RecalcPercentPositionOf(int line, int k0) {
  auto& store = lineStore();
  ReadPositionRecord(k0);
  const ShortStr number = store.CurrentPositionRecord.number.str();
  if (number.empty() || number[0] != 'Z' || store.CurrentPositionRecord.kind != kPercentPosition) return;
  PercentPositionFigures figures;
  if (!ParsePercentPositionNumber(number, figures)) {
    // A number that does not read prices the position at 0.
    figures = PercentPositionFigures{};
  } else if (figures.percent.sign() == 0 || figures.count <= 0) {
    return;
  }
  int n = figures.count;
  const Decimal percent = figures.percent;
  int skip = figures.skip;

  // The totals and the quantity-weighted values of the positions taken, the
  // percentage applied once at the end: all exact.
  Decimal totals = 0;
  std::array<Decimal, kPositionValueCount> weighted{};
  int k = k0;
  for (int j = line - 1; j >= 1 && n > 0; --j) {
    if (!IsPositionLine(j)) continue;
    --k;
    if (!IsNormalPositionType(LineTypeOf(j))) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    const Decimal quantity = Decimal::OfStored(GetLineQuantity(j));
    totals += LineTotal(j);
    ReadPositionRecord(k);
    for (int m = 0; m < kPositionValueCount; ++m)
      weighted[m] += Decimal::Of(store.CurrentPositionRecord.values[m]) * quantity;
    if (--n == 0) break;
  }
  const Decimal fraction = percent * Decimal::FromUnits(1, 2);
  std::array<Decimal, kPositionValueCount> sums{};
  for (int m = 0; m < kPositionValueCount; ++m) sums[m] = weighted[m] * fraction;
  Decimal total = foundation::PercentCents(totals, percent);

  ReadPositionRecord(k0);
  const char mode = number.size() > 1 ? number[1] : ' ';
  if (mode == 'L') {
    total = foundation::CentsOf(sums[kLabourVk]);
    for (int m = kMaterialEk; m < kPositionValueCount; ++m) sums[m] = 0;
  } else if (mode == 'M') {
    total = foundation::CentsOf(sums[kMaterialVk]);
    for (int m :
         {kTimeMinutes, kLabourEk, kLabourVk, kSubcontractEk, kSubcontractVk, kEquipmentEk, kEquipmentVk})
      sums[m] = 0;
  }
  for (int m = 0; m < kPositionValueCount; ++m)
    store.CurrentPositionRecord.setValue(static_cast<PositionValue>(m), sums[m].stored());
  WritePositionRecord(k0);
  SetLineQuantity(line, 0, 1);
  SetLineUnitPrice(line, total.stored());
  SetLineTotal(line, total.stored());
}

}  // namespace

std::optional<Decimal> SumsWalk::Computed(int line) const {
  switch (LineTypeOf(line)) {
    case kTextLine:
      if (!IsCompositionLine(line)) return std::nullopt;
      return compositionCount_ < static_cast<int>(titleSums_.size()) ? titleSums_[compositionCount_]
                                                                     : Decimal(0);
    case kTitleSum:
      return runningTotal_ - titleStart_;
    case kLosSum:
      return runningTotal_ - losStart_;
    case kAltTitleSum:
      return alternativeSum_;
    case kCloseBracketLine:
      return openedAt_.empty() ? bracketTotal_ : bracketTotal_ - openedAt_.back();
    case kSumLine:
      return runningTotal_;
    case kVatLine:
      return VatOn(runningTotal_);
    case kForeignSumLine:
      return foundation::config().currency.current2 == "EU" ? foundation::EuroToDm(runningTotal_)
                                                            : foundation::DmToEuro(runningTotal_);
    case kCashDiscountSumLine:
      return LessCashDiscount(runningTotal_);
    case kSurchargeLine:
      return PercentLineAmount(line, runningTotal_);
    default:
      return std::nullopt;
  }
}

void SumsWalk::Pass(int line, const Decimal& amount) {
  const int type = LineTypeOf(line);
  switch (type) {
    case kTextLine:
      if (IsCompositionLine(line)) ++compositionCount_;
      break;
    case kTitleHead:
      titleStart_ = runningTotal_;
      alternativeSum_ = 0;
      break;
    case kTitleSum:
      if (++titleCount_ <= kMaxTitleSums) titleSums_.push_back(runningTotal_ - titleStart_);
      break;
    case kLosHead:
      losStart_ = runningTotal_;
      break;
    case kOpenBracketLine:
      openedAt_.push_back(bracketTotal_);
      break;
    case kCloseBracketLine:
      if (!openedAt_.empty()) openedAt_.pop_back();
      break;
    case kVatLine:
      runningTotal_ += amount;
      break;
    default:
      if (IsAlternativePositionType(type)) alternativeSum_ += amount;
      if (CountsInRunningTotal(type)) {
        runningTotal_ += amount;
        bracketTotal_ += amount;
      }
      break;
  }
}

// The lines above are walked once: a computed line above that shows
// asterisks as well is computed in the same walk, never by a walk of its own.
// A line no rule computes is not walked for.
Decimal ClosingAmountBeyondColumn(int line) {
  SumsWalk walk;
  if (!walk.Computed(line)) return 0;
  for (int j = 1; j < line; ++j) {
    const int type = LineTypeOf(j);
    Decimal amount = 0;
    if (AddsToASum(type))
      amount =
          !IsPositionType(type) && ShowsAsterisks(j) ? walk.Computed(j).value_or(Decimal(0)) : LineAmount(j);
    walk.Pass(j, amount);
  }
  return walk.Computed(line).value_or(Decimal(0));
}

Extended BracketSum(int line) {
  Decimal sum = 0;
  int depth = 1;
  for (int j = line - 1; j > 0 && depth > 0; --j) {
    const int type = LineTypeOf(j);
    if (type == kCloseBracketLine)
      ++depth;
    else if (type == kOpenBracketLine)
      --depth;
    else if (CountsInRunningTotal(type))
      sum += LineTotal(j);
  }
  return sum.stored();
}

int32_t& SumLineNumber() {
  return sumLineNumber;
}

void WriteSumAmount(const Decimal& x) {
  auto& store = lineStore();
  const int line = sumLineNumber;
  ReadLine(line);
  if (!AmountFits(x)) store.AmountOverflow = true;
  WriteAmount(store.CurrentLine, x);
  WriteLine(line);
}

void RecalcPercentPosition(int line) {
  if (IsPositionLine(line)) RecalcPercentPositionOf(line, PositionIndexOfLine(line));
}

void RederiveGrossPrices() {
  auto& store = lineStore();
  for (int i = 1; i <= store.LineCapacity; ++i) {
    if (!IsPositionLine(i) || LineText(i)[0] != 'z') continue;
    const Decimal price = LineUnitPriceValue(i);
    const ShortStr text = LineText(i);
    const Decimal gross = TextDecimal(ColumnText(text, 37, 46));
    const Decimal percent = TextDecimal(ColumnText(text, 48, 53));
    const Decimal hundred = 100;
    if (gross * (hundred - percent) != price * hundred && percent != hundred)
      SetLineGrossPrice(i, foundation::BeforeDiscountCents(price, percent).stored());
  }
  ReadLine(editor().CursorLine);
}

namespace {

bool RecomputeAllSums(bool overflowNotice) {
  ++recalculations;
  auto& store = lineStore();
  bool result = true;
  SumsWalk walk;
  int vatBreakdownLine = 0;

  if (store.PositionRecalcFlag) RederiveGrossPrices();
  int positionIndex = 0;  // the record of the last position line seen
  for (int line = 1; line <= store.LineCapacity; ++line) {
    sumLineNumber = line;
    const int type = store.LineType[line];
    if (IsPositionType(type)) ++positionIndex;
    if (store.PositionRecalcFlag && IsNormalPositionType(type)) RecalcPercentPositionOf(line, positionIndex);
    // A computed line counts at what it computes, also beyond its column.
    const std::optional<Decimal> computed = walk.Computed(line);
    if (computed) WriteSumAmount(*computed);
    walk.Pass(line, computed ? *computed : AddsToASum(type) ? LineTotal(line) : Decimal(0));
    if (type == kTitleSum && walk.TitleCount() > kMaxTitleSums) foundation::ShowNotice("Zuviele Titel");
    if (type == kVatBreakdownLine) vatBreakdownLine = line;
  }
  if (vatBreakdownLine > 0) InsertVatBreakdown(vatBreakdownLine, true);
  auto& ed = editor();
  if (!ed.NoRedraw) documentView().ShowLinesFrom(ed.CursorLine - ed.CursorRow + 1, false);
  ReadLine(ed.CursorLine);
  if (walk.CompositionCount() > 0 && walk.CompositionCount() != walk.TitleCount())
    ShowDocError(kErrTitleComposition);
  if (store.AmountOverflow) {
    if (overflowNotice) foundation::ShowNotice("Achtung: Ueberlauf - zu grosse EP/GP-Werte!");
    result = false;
    store.AmountOverflow = false;
  }
  return result;
}

}  // namespace

bool RecalculateAllSums() {
  return RecomputeAllSums(true);
}

bool RecalculateAllSumsOnTheWay() {
  return RecomputeAllSums(false);
}

uint64_t RecalculationCount() {
  return recalculations;
}

}  // namespace documents
