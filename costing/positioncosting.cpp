/*
 * Costs one position at a time and carries the result into its line and the document's sums. A
 * position lives in two places, its record (unit costs and sales values) and its text line
 * (quantity, unit price, total), and most steps here keep the two in agreement. The record is read
 * into the shared current record, its rates and mark-ups are derived into the costing state, a
 * dialog edits both through a table of pointers, and the record is stored before the line's price
 * is written. Copying to like positions and apportioning change many records, so they recalculate
 * the whole document under an overflow guard.
 */
#include "costing/positioncosting.h"

#include <algorithm>

#include "costing/costingservices.h"
#include "costing/costingstate.h"
#include "costing/documentcosting.h"
#include "documents/cursormoves.h"
#include "documents/docsums.h"
#include "documents/documentview.h"
#include "documents/linestore.h"
#include "foundation/helpers.h"
#include "foundation/money.h"
#include "foundation/startconfig.h"

namespace costing {

namespace {

using documents::lineStore;
using documents::PositionRecord;
using foundation::Decimal;
using foundation::Real48;

constexpr Extended kExtendedPriceLimit = 9999999.99L;
constexpr Extended kNormalPriceLimit = 99999.0L;

PositionRecord& Current() {
  return lineStore().CurrentPositionRecord;
}

// Mark-up in percent on the cost: EK 80 and VK 100 give 25. An EK of zero gives 0 instead of a
// division by zero.
Real48 Markup(const PositionRecord& r, documents::PositionValue ek, documents::PositionValue vk) {
  const Extended e = r.value(ek);
  return e == 0 ? Real48() : StoredValue((r.value(vk) - e) / e * 100);
}

// Brings the cursor line between screen rows 10 and (rows - 4), where the
// dialogs at their designed place leave it visible.
void BringCursorLineIntoView() {
  auto& ed = documents::editor();
  const int rows = ed.ScreenRows;
  int row = ed.CursorRow;
  if (row >= rows - 1) row = rows - 4;
  while (ed.CursorLine > 10 && row < 10 && row < ed.CursorLine) ++row;
  // The row may not exceed the cursor line, or the first line shown would fall below 1. The inner
  // max keeps the upper bound at 1 or more, as std::clamp requires.
  row = std::clamp(row, 1, std::max(1, std::min(rows, ed.CursorLine)));
  if (row != ed.CursorRow) {
    ed.CursorRow = row;
    documents::documentView().ShowLinesFrom(ed.CursorLine - row + 1, false);
  }
  documents::ReadLine(ed.CursorLine);
}

// Locked positions and the source itself are skipped. The lock is copied too, so copies of a
// locked source become locked and later runs pass over them. Quantities are not touched.
void CopyIntoPositionsOfSameType(int own) {
  const PositionRecord& source = lineStore().positions[own];
  auto& positions = lineStore().positions;
  for (int k = 1; k <= lineStore().PositionCapacity; ++k) {
    PositionRecord& target = positions[k];
    if (k == own || target.lock != 0 || target.kind != source.kind ||
        target.number.str() != source.number.str())
      continue;
    target.lock = source.lock;
    target.values = source.values;
    target.marks = source.marks;
  }
}

}  // namespace

void DerivePositionCostingValues() {
  const PositionRecord& r = Current();
  CostingState& st = costingState();
  PositionCostingVariables& v = st.position;
  const auto& options = foundation::config().options;
  const auto& rates = foundation::config().labourRates;
  const Extended time = r.value(documents::kTimeMinutes);
  // Labour values are per time in minutes, so 30 for 40 minutes is 45 an hour. Without a time
  // there is nothing to divide by, and the configured rates stand in.
  v.ekHourlyRate = time != 0 ? StoredValue(r.value(documents::kLabourEk) / time * 60) : rates.rate1;
  v.vkHourlyRate = time != 0 ? StoredValue(r.value(documents::kLabourVk) / time * 60) : rates.rate2;
  // With piece-rate labour the factor is the percentage by which the VK per minute exceeds 1: an
  // hourly 72 is 1.20 a minute and gives 20. Otherwise it is the hourly VK itself.
  v.labourFactor =
      options.pieceRateLabour ? StoredValue((v.vkHourlyRate.value() / 60 - 1.0L) * 100) : v.vkHourlyRate;
  v.timeFieldValue = options.timesInHours ? StoredValue(time / 60) : r.values[documents::kTimeMinutes];
  const Extended labourEk = r.value(documents::kLabourEk);
  // Only the labour mark-up is rounded to two decimals; the other three keep the precision of
  // their division.
  v.labourMarkup = labourEk == 0 ? Real48()
                                 : Real48(foundation::RoundCents(StoredValue(
                                       (r.value(documents::kLabourVk) - labourEk) / labourEk * 100)));
  st.markups.material = Markup(r, documents::kMaterialEk, documents::kMaterialVk);
  st.markups.equipment = Markup(r, documents::kEquipmentEk, documents::kEquipmentVk);
  st.markups.subcontract = Markup(r, documents::kSubcontractEk, documents::kSubcontractVk);
}

void SetPositionUnitPrice(int line) {
  const auto& ed = documents::editor();
  if (line == 0) line = ed.CursorLine;
  const Decimal exact = SalesPartsOf(Current());
  const Extended u = exact.stored();
  // A price equal to the limit passes silently. 99999.50 beeps in the normal layout but not in the
  // extended one.
  if (u > kExtendedPriceLimit || (!lineStore().ExtendedLayout && u > kNormalPriceLimit))
    foundation::PlayBeep();
  WritePositionUnitPrice(line, exact);
  // Writing another line leaves the current line buffer and the screen alone; for the cursor line
  // both have to be brought up to date.
  if (line == ed.CursorLine) {
    documents::ReadLine(line);
    if (costingState().lineMarking) documents::documentView().DrawScreenRow(ed.CursorRow, line);
  }
}

std::array<Real48*, 12> PositionCostingSlots() {
  CostingState& st = costingState();
  PositionRecord& r = Current();
  return {
      &st.position.timeFieldValue,          &st.position.labourFactor, &r.values[documents::kLabourVk],
      &r.values[documents::kMaterialEk],    &st.markups.material,      &r.values[documents::kMaterialVk],
      &r.values[documents::kEquipmentEk],   &st.markups.equipment,     &r.values[documents::kEquipmentVk],
      &r.values[documents::kSubcontractEk], &st.markups.subcontract,   &r.values[documents::kSubcontractVk]};
}

// EK 80 at 25 percent is 80 * 125 / 100 = 100.00. Product and division are handed over together,
// so the cent rounding happens once, at the end.
Real48 SalesAtMarkup(Real48 ek, Real48 markup) {
  return Real48(
      foundation::RoundedCents({Decimal::Of(ek), Decimal(100) + Decimal::Of(markup)}, {100}).stored());
}

void RunPositionCostingDialog(int mode) {
  DerivePositionCostingValues();
  PositionRecord& r = Current();
  PositionCostingParams params;
  params.mode = mode;
  // The slots point into the costing state and the current record, so the same table serves for
  // loading the parameters and for storing them afterwards. The derivation must come first, as
  // some slots hold its results.
  const auto slots = PositionCostingSlots();
  for (int i = 0; i < 12; ++i) params.values[i] = slots[i]->value();
  params.number = r.number.str();
  params.mark1 = r.marks[0];
  params.mark2 = r.marks[1];
  const auto& dialog = costingServices().dialogs.positionCosting;
  if (!dialog) return;
  dialog(params);  // a cancelled dialog leaves what it edited, like a confirmed one
  for (int i = 0; i < 12; ++i) *slots[i] = StoredValue(params.values[i]);
  // Number and marks are taken over in mode 0 only; the number is cut to 18 characters.
  if (mode == 0) {
    r.number = params.number.substr(0, 18);
    r.marks = {params.mark1, params.mark2};
  }
}

void CostPositionIndividually() {
  auto& ed = documents::editor();
  if (!documents::IsPositionLine(ed.CursorLine)) return;
  BringCursorLineIntoView();
  const int i = documents::PositionIndexOfLine(ed.CursorLine);
  documents::ReadPositionRecord(i);
  CostingState& st = costingState();
  // Set before the first price is written, because SetPositionUnitPrice redraws the cursor row
  // only while this flag is on.
  st.lineMarking = true;
  SetPositionUnitPrice();
  RunPositionCostingDialog(0);
  // The record first: a price beyond its column gives its total from it.
  documents::WritePositionRecord(i);
  SetPositionUnitPrice();
  documents::documentView().DrawScreenRow(ed.CursorRow, ed.CursorLine);
  const PositionRecord& r = lineStore().positions[i];
  // Number "1" and percent positions are never spread to others, even with the option set; they
  // take the plain recalculation below.
  if (st.individualChangesAllOfType && r.number.str() != "1" && r.kind != documents::kPercentPosition) {
    // The values as typed stay in this position; copies that another
    // position's column cannot show are all put back.
    PriceOverflowGuard guard;
    CopyIntoPositionsOfSameType(i);
    (void)RecalculateDocumentPricesOrPutBack(guard);  // put back by the guard; the sums tell
    documents::documentView().ShowLinesFrom(std::max(1, ed.CursorLine - ed.CursorRow + 1), false);
    documents::ReadLine(ed.CursorLine);
    return;
  }
  // The sums, VAT and surcharge lines follow the new price in any case.
  (void)documents::RecalculateAllSums();  // an overflow is told by its notice
  documents::ReadLine(ed.CursorLine);
}

void ApportionPositionOverDocument() {
  const auto& ed = documents::editor();
  const int cursor = ed.CursorLine;
  if (!documents::IsPositionLine(cursor)) return;
  const int p = documents::PositionIndexOfLine(cursor);
  auto& positions = lineStore().positions;
  if (positions[p].lock != 0) return;
  // Only unlocked normal positions take a share: locked ones keep their
  // prices and alternatives do not count in the total, so either would
  // lose the amount.
  auto receives = [&](int line, int k) {
    return k != p && positions[k].lock == 0 && documents::IsNormalPositionType(documents::LineTypeOf(line));
  };
  const Extended q0 = documents::GetLineQuantity(cursor);
  Decimal total;
  // Positions with quantity zero are left out here and in the loop below. Both loops must choose
  // the same lines, or the shares would not add up to the whole.
  ForEachPositionLine([&](int line, int k) {
    if (receives(line, k) && documents::GetLineQuantity(line) != 0)
      total += Decimal::OfStored(documents::GetLineTotal(line));
  });
  // All checks come before the first change, so a refusal leaves the document as it was. A zero
  // total would also be the divisor of the shares.
  if (q0 == 0 || total.sign() == 0 || total.overflow()) {
    documents::ReadLine(cursor);
    foundation::ShowNotice("Position kann nicht verteilt werden!");
    return;
  }
  // The notice is for what the apportioning leaves beyond a column, which
  // the sums read again: not for the source's asterisks read before.
  lineStore().AmountOverflow = false;
  PriceOverflowGuard guard;
  // A copy, because the next step clears the source while the loop still needs its values.
  const PositionRecord source = positions[p];
  positions[p].values = {};
  documents::SetLineUnitPrice(cursor, 0);
  documents::SetLineTotal(cursor, 0);
  const Extended t0 = total.stored();
  ForEachPositionLine([&](int line, int k) {
    const Extended q = documents::GetLineQuantity(line);
    if (!receives(line, k) || q == 0) return;
    // The share is per unit of the receiving position. A source of quantity 2 and a line with 250
    // of a total of 1000 and quantity 5 give 2 * 250 / 1000 / 5 = 0.1. Each unit takes a tenth of
    // the source's unit values, and five units together carry 0.5, a quarter of the source's two.
    const Extended share = q0 * documents::GetLineTotal(line) / t0 / q;
    for (int v = 0; v < documents::kPositionValueCount; ++v)
      positions[k].values[v] = StoredValue(positions[k].values[v].value() + source.values[v].value() * share);
  });
  (void)RecalculateDocumentPricesOrPutBack(guard);  // put back by the guard; the sums tell
  documents::RedrawShownLines();
  documents::ReadLine(ed.CursorLine);
}

}  // namespace costing
